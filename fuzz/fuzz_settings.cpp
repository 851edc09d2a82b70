// The settings file: any bytes decode to five values without reading past what is there, and
// what is encoded decodes back unchanged.
#include <cstdlib>
#include <cstring>

#include "host/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveData decoded{};
    SaveDataDecode(data, size, &decoded);
    uint8_t encoded[SaveDataFileSize];
    SaveDataEncode(decoded, encoded);
    SaveData again{};
    SaveDataDecode(encoded, sizeof encoded, &again);
    if (std::memcmp(&decoded, &again, sizeof decoded) != 0) std::abort();
    if (size >= SaveDataFileSize && std::memcmp(encoded, data, SaveDataFileSize) != 0) std::abort();
    return 0;
}
