// Names inside an archive: the code pages they may be written in, stepping through them one
// character at a time, their search form, and the name records of the name table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t DefaultCodePage = 932;

// The code page an archive's header value stands for: accepted values as they are, any other 932.
uint32_t ValidCodePage(uint64_t value);
// Bytes per unit: 2 for the 16-bit pages, 4 for the 32-bit ones, else 1.
size_t CodePageUnit(uint32_t codePage);
// Bytes of the character starting at `p` (a lead byte and its trail byte count as one).
size_t CharBytes(uint32_t codePage, const uint8_t* p, size_t remaining);
// The value of the one-unit character at `p`, or -1 when the character is longer than a unit.
int64_t CharValue(uint32_t codePage, const uint8_t* p, size_t remaining);
// '/' or '\' as a whole character of the code page.
bool IsSeparator(uint32_t codePage, const uint8_t* p, size_t remaining);
// The name with each ASCII a-z character turned into A-Z; every other byte unchanged.
std::string SearchForm(uint32_t codePage, const std::string& name);
// UTF-8 text (paths as the game and the tools write them) in the code page; false when some
// character has no form there.
bool ToCodePage(uint32_t codePage, const std::string& utf8, std::string* out);
// The reverse, for listing and extracting.
bool FromCodePage(uint32_t codePage, const std::string& text, std::string* utf8);

// A name record: nameUnits 4-byte units of search form and of the name as written.
struct NameKey {
    uint16_t units = 0;
    uint16_t sum = 0;
    std::string padded;  // units * 4 bytes of search form
};
// The key a name of the code page is searched by.
NameKey MakeNameKey(uint32_t codePage, const std::string& name);
// The whole record for a name, as the name table stores it.
std::string NameRecord(uint32_t codePage, const std::string& name);
// A name without the zero padding of its record (whole zero units at the end dropped).
std::string TrimPadding(uint32_t codePage, const std::string& padded);
