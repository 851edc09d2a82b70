/*
 * Converts archive names between UTF-8 and a set of numbered code pages, steps through them one
 * character at a time, and builds the case-folded search form and the padded name records of the
 * name table. CharBytes and CharValue sit under both IsSeparator and SearchForm. A character is
 * one unit of 1, 2 or 4 bytes, or, in a double-byte page, a lead byte with a nonzero trail byte;
 * only one-unit characters have a value. MakeNameKey pads the search form to whole 4-byte units
 * and sums its bytes, NameRecord puts that key before the padded name as written, and TrimPadding
 * strips the padding when a name is read back. Conversion goes through iconv, which is skipped for
 * pages it has no name for and for pure-ASCII text in single-byte pages.
 */
#include "archive/archive_names.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

namespace {

// The four pages in which a lead byte and the byte after it form one character.
bool IsDoubleBytePage(uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// 932 accepts leads in two ranges; every other page accepts 0x81 to 0xFE. Only double-byte pages
// reach this.
bool IsLeadByte(uint32_t codePage, uint8_t b) {
    if (codePage == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

// Every other page, 1200 and 32766 included, reads its units low byte first.
bool BigEndian(uint32_t codePage) {
    return codePage == 1201 || codePage == 32767;
}

// The character set names the system converter knows the code pages by. 32764 holds bytes as
// they are; the 32-bit pages hold UTF-32.
const char* ConverterName(uint32_t codePage) {
    // 65001 and 32764 get nullptr, so ToCodePage and FromCodePage copy their text unchanged.
    switch (codePage) {
        case 932:
            return "CP932";
        case 936:
            return "GBK";
        case 949:
            return "UHC";
        case 950:
            return "BIG5";
        case 1200:
            return "UTF-16LE";
        case 1201:
            return "UTF-16BE";
        case 1252:
            return "CP1252";
        case 32766:
            return "UTF-32LE";
        case 32767:
            return "UTF-32BE";
        default:
            return nullptr;
    }
}

// Uses one iconv call over the whole input. It is false when the converter cannot open, on a
// conversion error, or when any input byte is left unconsumed.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Leaves room for four output bytes per input byte plus 8, e.g. 48 bytes for a 10-byte input.
    std::string result(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = result.data();
    size_t dstLeft = result.size();
    const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || srcLeft != 0) return false;
    // dstLeft is the unused room, so only the written bytes are kept.
    result.resize(result.size() - dstLeft);
    *out = std::move(result);
    return true;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

// Any other value falls back to DefaultCodePage, even one whose low 32 bits name a listed page.
// For example, 65001 + 2^32 gives 932.
uint32_t ValidCodePage(uint64_t value) {
    switch (value) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 1200:
        case 1201:
        case 1252:
        case 65001:
        case 32764:
        case 32766:
        case 32767:
            return static_cast<uint32_t>(value);
        default:
            return DefaultCodePage;
    }
}

size_t CodePageUnit(uint32_t codePage) {
    if (codePage == 1200 || codePage == 1201) return 2;
    if (codePage == 32766 || codePage == 32767) return 4;
    return 1;
}

// For 2- and 4-byte pages the step is one unit, cut to what remains, so 3 bytes left in page 32766
// step as 3. A lead byte counts as 2 only when a nonzero byte follows it; a lead at the end or
// before a zero is 1.
size_t CharBytes(uint32_t codePage, const uint8_t* p, size_t remaining) {
    const size_t unit = CodePageUnit(codePage);
    if (unit > 1) return std::min(unit, remaining);
    if (IsDoubleBytePage(codePage) && remaining >= 2 && IsLeadByte(codePage, p[0]) && p[1] != 0) {
        return 2;
    }
    return 1;
}

// Returns -1 for lead and trail pairs and for a short trailing unit. Page 1200 bytes 2F 00 give
// 0x2F ('/'), while page 1201 gives 0x2F00.
int64_t CharValue(uint32_t codePage, const uint8_t* p, size_t remaining) {
    const size_t unit = CodePageUnit(codePage);
    if (CharBytes(codePage, p, remaining) != unit || remaining < unit) return -1;
    uint32_t value = 0;
    for (size_t i = 0; i < unit; ++i) {
        const uint8_t b = BigEndian(codePage) ? p[i] : p[unit - 1 - i];
        value = value << 8 | b;
    }
    return value;
}

// Because pairs have value -1, a 0x5C trail byte in page 932 is never taken as '\', provided the
// caller steps by CharBytes.
bool IsSeparator(uint32_t codePage, const uint8_t* p, size_t remaining) {
    const int64_t value = CharValue(codePage, p, remaining);
    return value == '/' || value == '\\';
}

// Trail bytes of pairs are never folded, because the loop steps by CharBytes. For example, page
// 1201 'a' (00 61) becomes 00 41.
std::string SearchForm(uint32_t codePage, const std::string& name) {
    std::string out = name;
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    const size_t unit = CodePageUnit(codePage);
    for (size_t i = 0; i < out.size();) {
        const size_t n = CharBytes(codePage, bytes + i, out.size() - i);
        const int64_t value = CharValue(codePage, bytes + i, out.size() - i);
        if (value >= 'a' && value <= 'z') {
            // The letter's low byte is the unit's last byte in big-endian order, else its first.
            bytes[i + (BigEndian(codePage) ? unit - 1 : 0)] -= 'a' - 'A';
        }
        i += n;
    }
    return out;
}

// 16- and 32-bit pages always convert, since even ASCII needs wider units there.
bool ToCodePage(uint32_t codePage, const std::string& utf8, std::string* out) {
    const char* name = ConverterName(codePage);
    if (name == nullptr || (CodePageUnit(codePage) == 1 && IsAscii(utf8))) {
        *out = utf8;
        return true;
    }
    return Convert(name, "UTF-8", utf8, out);
}

bool FromCodePage(uint32_t codePage, const std::string& text, std::string* utf8) {
    const char* name = ConverterName(codePage);
    if (name == nullptr || (CodePageUnit(codePage) == 1 && IsAscii(text))) {
        *utf8 = text;
        return true;
    }
    return Convert("UTF-8", name, text, utf8);
}

// units always leaves at least one zero byte: 3 bytes give 1 unit, and 4 bytes give (4+4)/4 = 2
// units, so 8 padded bytes. The sum keeps the low 16 bits.
NameKey MakeNameKey(uint32_t codePage, const std::string& name) {
    NameKey key;
    key.units = static_cast<uint16_t>((name.size() + 4) / 4);
    key.padded = SearchForm(codePage, name);
    key.padded.resize(size_t{key.units} * 4, '\0');
    uint32_t sum = 0;
    for (unsigned char c : key.padded) sum += c;
    key.sum = static_cast<uint16_t>(sum);
    return key;
}

// For example, "ab" in page 932 gives 12 bytes: 01 00, then 83 00 (0x41+0x42), then "AB\0\0", then
// "ab\0\0".
std::string NameRecord(uint32_t codePage, const std::string& name) {
    const NameKey key = MakeNameKey(codePage, name);
    std::string record(4, '\0');
    record[0] = static_cast<char>(key.units & 0xFF);
    record[1] = static_cast<char>(key.units >> 8);
    record[2] = static_cast<char>(key.sum & 0xFF);
    record[3] = static_cast<char>(key.sum >> 8);
    record += key.padded;
    std::string written = name;
    written.resize(key.padded.size(), '\0');
    return record + written;
}

// Drops bytes past the last whole unit, then the whole zero units at the end. In page 1200, 61 00
// 00 00 becomes 61 00.
std::string TrimPadding(uint32_t codePage, const std::string& padded) {
    const size_t unit = CodePageUnit(codePage);
    size_t length = padded.size() - padded.size() % unit;
    while (length >= unit && std::memcmp(padded.data() + length - unit, "\0\0\0\0", unit) == 0) {
        length -= unit;
    }
    return padded.substr(0, length);
}
