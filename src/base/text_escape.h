// Bytes from outside the game (a replay's words, an animation set's image name, a file name) made
// safe to print or to put into JSON: such bytes may hold anything, and neither a terminal nor a
// JSON writer should be handed them raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// How much of an outside word a message quotes: enough to recognise it, never a screenful.
constexpr size_t QuotedBytesShown = 40;
// A path the player typed is shown longer, so that it can be recognised whole.
constexpr size_t QuotedPathBytesShown = 400;

// The bytes as valid UTF-8: every well-formed sequence is kept as it is, and every byte that is
// not part of one is written as the four characters \xNN (two upper-case hexadecimal digits).
std::string ValidUtf8(std::string_view bytes);

// The bytes for a one-line message: as ValidUtf8, with control bytes (below 0x20, and 0x7F) also
// written as \xNN so nothing reaches the terminal as a command, and cut after maxBytes
// bytes of input with "…" added.
std::string QuotedForMessage(std::string_view bytes, size_t maxBytes = QuotedBytesShown);

}  // namespace plat
