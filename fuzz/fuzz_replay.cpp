// The replay reader: any text is either refused with a message naming a line, or read into a
// replay that formats back to text reading the same.
#include <cstdlib>
#include <string>

#include "base/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    plat::Replay replay;
    std::string error;
    if (!plat::ParseReplay(text, &replay, &error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    plat::Replay again;
    const std::string formatted = plat::FormatReplay(replay);
    if (!plat::ParseReplay(formatted, &again, &error)) std::abort();
    if (plat::FormatReplay(again) != formatted) std::abort();
    return 0;
}
