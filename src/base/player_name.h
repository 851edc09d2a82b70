// What a player may put on the board as a name: the one home of the rule, which the game (its
// --name and --ghost-name) and the score server both ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

constexpr int MaxNameCharacters = 24;

// The name as the board shows it: the text with spaces trimmed from both ends, when what is left
// is 1 to 24 characters of well-formed UTF-8 with no control character (C0, DEL or C1), no
// bidirectional control (which would turn the rest of the board around), no zero-width character
// (which would make two names look the same) and no combining mark without a base to sit on
// (a name that starts with one); none otherwise.
std::optional<std::string> BoardName(std::string_view name);

inline bool IsAcceptableName(std::string_view name) {
    return BoardName(name).has_value();
}

}  // namespace base
