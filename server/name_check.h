// What a player may put on the board as a name.
#pragma once

#include <string_view>

namespace scores {

constexpr int MaxNameCharacters = 24;

// 1 to 24 characters of well-formed UTF-8, none of them a control character (C0, DEL or C1).
bool IsAcceptableName(std::string_view name);

}  // namespace scores
