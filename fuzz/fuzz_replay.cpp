// The replay reader: any text is either refused with a message naming a line, or read into a
// replay that formats back to text reading the same.
#include <cstdlib>
#include <string>

#include "base/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    base::Result<plat::Replay> replay = plat::ParseReplay(text);
    if (!replay) {
        if (replay.error().rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    const std::string formatted = plat::FormatReplay(*replay);
    base::Result<plat::Replay> again = plat::ParseReplay(formatted);
    if (!again) std::abort();
    if (plat::FormatReplay(*again) != formatted) std::abort();
    return 0;
}
