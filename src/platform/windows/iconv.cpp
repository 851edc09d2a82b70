// Character set conversion through UTF-16, with Windows' code page tables for the double-byte
// pages and CP1252 and by hand for the Unicode forms. Input that is not valid in its character
// set, or a character the target cannot hold, fails the conversion (EILSEQ) rather than being
// replaced, as the C library's converter on the desktop does.
#include <iconv.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// The two code pages of one conversion, each a Windows number or one of the Unicode pseudo numbers
// below; no shift state is kept, so every iconv call stands alone.
struct ZqCharsetConverter {
    int to;
    int from;
};

namespace {

// Unicode forms by pseudo code page; the others are Windows' own numbers.
constexpr int Utf16Le = 1200, Utf16Be = 1201, Utf32Le = 12000, Utf32Be = 12001;

// Names match exactly and by case; 0 means unsupported to iconv_open, and no listed page is 0
// (CP_UTF8 is 65001).
int CodePageNamed(const char* name) {
    static const struct {
        const char* name;
        int codePage;
    } names[] = {{"CP932", 932},        {"GBK", 936},          {"UHC", 949},
                 {"BIG5", 950},         {"CP1252", 1252},      {"UTF-8", CP_UTF8},
                 {"UTF-16LE", Utf16Le}, {"UTF-16BE", Utf16Be}, {"UTF-32LE", Utf32Le},
                 {"UTF-32BE", Utf32Be}};
    for (const auto& n : names) {
        if (std::strcmp(n.name, name) == 0) return n.codePage;
    }
    return 0;
}

// The five bytes CP1252 leaves undefined, which Windows' table passes through as C1 controls.
bool Cp1252Undefined(uint32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Fills out with UTF-16 code units (wchar_t is 16 bits on Windows); false on input invalid in its
// code page.
bool ToUtf16(int codePage, const std::string& in, std::wstring* out) {
    out->clear();
    if (codePage == Utf16Le || codePage == Utf16Be) {
        if (in.size() % 2 != 0) return false;
        for (size_t i = 0; i < in.size(); i += 2) {
            const auto a = static_cast<uint8_t>(in[i]), b = static_cast<uint8_t>(in[i + 1]);
            // Two bytes make one unit: UTF-16LE bytes 41 00 give 0x0041, UTF-16BE 00 41 give the
            // same.
            out->push_back(static_cast<wchar_t>(codePage == Utf16Le ? a | b << 8 : b | a << 8));
        }
        // Unpaired surrogates are not characters.
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, out->data(),
                                   static_cast<int>(out->size()), nullptr, 0, nullptr,
                                   nullptr) > 0 ||
               out->empty();
    }
    if (codePage == Utf32Le || codePage == Utf32Be) {
        if (in.size() % 4 != 0) return false;
        for (size_t i = 0; i < in.size(); i += 4) {
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) {
                // For little-endian input k=0 reads the last byte of the four first, so LE bytes
                // 00 F6 01 00 build 0x0001F600.
                const auto byte = static_cast<uint8_t>(in[i + (codePage == Utf32Le ? 3 - k : k)]);
                c = c << 8 | byte;
            }
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
            if (c >= 0x10000) {
                // Above the BMP a code point becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600,
                // so 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
                out->push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
                out->push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                out->push_back(static_cast<wchar_t>(c));
            }
        }
        return true;
    }
    // Empty input returns here, because a zero length makes MultiByteToWideChar fail and that
    // would read as invalid input.
    if (in.empty()) return true;
    // These bytes are rejected before the Windows table can map them.
    if (codePage == 1252) {
        for (char c : in) {
            if (Cp1252Undefined(static_cast<uint8_t>(c))) return false;
        }
    }
    const int size = static_cast<int>(in.size());
    // The first call sizes the output in UTF-16 units, the second fills it; a count that differs
    // means failure.
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
    if (n <= 0) return false;
    out->resize(static_cast<size_t>(n));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, out->data(), n) ==
           n;
}

bool FromUtf16(int codePage, const std::wstring& in, std::string* out) {
    out->clear();
    // Unicode outputs are written by hand: UTF-16 copies each unit as two bytes, UTF-32 first
    // joins each surrogate pair.
    if (codePage == Utf16Le || codePage == Utf16Be || codePage == Utf32Le || codePage == Utf32Be) {
        const bool wide = codePage == Utf32Le || codePage == Utf32Be;
        const bool little = codePage == Utf16Le || codePage == Utf32Le;
        for (size_t i = 0; i < in.size(); ++i) {
            uint32_t c = static_cast<uint16_t>(in[i]);
            if (wide && c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size()) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a high
                // surrogate in the last place stays a single unit.
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(in[++i]) - 0xDC00);
            }
            const int bytes = wide ? 4 : 2;
            for (int k = 0; k < bytes; ++k) {
                // For big-endian UTF-32 the first byte written takes shift 24, the most
                // significant.
                const int shift = 8 * (little ? k : bytes - 1 - k);
                out->push_back(static_cast<char>(c >> shift & 0xFF));
            }
        }
        return true;
    }
    if (in.empty()) return true;
    const int size = static_cast<int>(in.size());
    // UTF-8 takes its own branch: the used-default flag below is not accepted for it, and
    // WC_ERR_INVALID_CHARS makes an unpaired surrogate fail instead.
    if (codePage == CP_UTF8) {
        const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), size, nullptr,
                                          0, nullptr, nullptr);
        if (n <= 0) return false;
        out->resize(static_cast<size_t>(n));
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in.data(), size, out->data(), n,
                                   nullptr, nullptr) == n;
    }
    if (codePage == 1252) {
        for (wchar_t c : in) {
            if (Cp1252Undefined(static_cast<uint16_t>(c))) return false;
        }
    }
    // WC_NO_BEST_FIT_CHARS stops look-alike substitutes, so any character the page lacks sets
    // replaced and fails the conversion.
    BOOL replaced = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, in.data(), size, nullptr, 0,
                                      nullptr, &replaced);
    if (n <= 0 || replaced) return false;
    out->resize(static_cast<size_t>(n));
    return WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, in.data(), size, out->data(), n,
                               nullptr, &replaced) == n &&
           !replaced;
}

}  // namespace

// An unknown name on either side sets EINVAL and returns (iconv_t)-1; a converter it returns is
// the caller's until iconv_close.
extern "C" iconv_t iconv_open(const char* to, const char* from) {
    const int toPage = CodePageNamed(to), fromPage = CodePageNamed(from);
    if (toPage == 0 || fromPage == 0) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return new ZqCharsetConverter{toPage, fromPage};
}

extern "C" size_t iconv(iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    if (in == nullptr || *in == nullptr) return 0;  // a reset: the converter keeps no state
    std::wstring wide;
    std::string result;
    // The whole input converts in one go, so a multibyte sequence cut off at the end fails as
    // EILSEQ, with nothing written.
    if (!ToUtf16(converter->from, std::string(*in, *inLeft), &wide) ||
        !FromUtf16(converter->to, wide, &result)) {
        errno = EILSEQ;
        return static_cast<size_t>(-1);
    }
    // All or nothing: when the result does not fit, no byte is written and neither pointer nor
    // count moves.
    if (result.size() > *outLeft) {
        errno = E2BIG;
        return static_cast<size_t>(-1);
    }
    // On success every input byte is consumed; the 0 returned counts irreversible conversions, and
    // none is ever made since nothing is replaced.
    std::memcpy(*out, result.data(), result.size());
    *in += *inLeft;
    *inLeft = 0;
    *out += result.size();
    *outLeft -= result.size();
    return 0;
}

// Frees a converter from iconv_open and reports success.
extern "C" int iconv_close(iconv_t converter) {
    delete converter;
    return 0;
}
