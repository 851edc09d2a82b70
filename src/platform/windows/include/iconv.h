// The system character converter's interface, for Windows, which has none: conversions between
// the code pages an archive may name its members in (CP932, GBK, UHC, BIG5, CP1252, UTF-8,
// UTF-16 and UTF-32 of either byte order), through Windows' own code page tables. Each call
// converts the whole input, as the archive reader asks it to.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZqCharsetConverter* iconv_t;

iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft);
int iconv_close(iconv_t converter);

#ifdef __cplusplus
}
#endif
