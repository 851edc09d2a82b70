/*
 * Reads and writes the save as five 32-bit little-endian fields in fixed order (furthestStage,
 * hiscore, fullScreen, screenSize, showFps) through the running session's SaveInUse(). Two flags
 * on currentHost gate the file: withoutSaving skips both reading and writing, and
 * keepUnreadableFile, set by SaveDataRead, blocks later writes.
 */
#include "host/save_data.h"

#include <cstdio>

#include "host/host_session.h"
#include "platform/platform.h"

const char* SaveDataPath = "data.dat";

// Accepts any content up to SaveDataFileSize bytes; only the size is checked.
const outside::SaveKind SaveDataKind = {"a save", SaveDataFileSize,
                                        [](const std::string&) { return true; }};

namespace {

// Low byte first: bytes 01 02 00 00 give 0x0201 = 513.
int32_t ReadLittleEndian(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

void WriteLittleEndian(int32_t value, uint8_t* p) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void SaveDataDecode(const uint8_t* bytes, size_t size, SaveData* data) {
    int32_t* fields[] = {&data->furthestStage, &data->hiscore, &data->fullScreen, &data->screenSize,
                         &data->showFps};
    // Stops at the first field the bytes do not wholly cover: a 10-byte file fills furthestStage
    // and hiscore, and its last two bytes are ignored.
    for (size_t i = 0; i < 5 && (i + 1) * 4 <= size; ++i)
        *fields[i] = ReadLittleEndian(bytes + i * 4);
}

void SaveDataEncode(const SaveData& data, uint8_t out[SaveDataFileSize]) {
    const int32_t fields[] = {data.furthestStage, data.hiscore, data.fullScreen, data.screenSize,
                              data.showFps};
    for (size_t i = 0; i < 5; ++i) WriteLittleEndian(fields[i], out + i * 4);
}

void SaveDataPlayWithoutSaving() {
    currentHost->withoutSaving = true;
}

void SaveDataRead() {
    if (currentHost->withoutSaving) return;
    const base::Result<std::optional<std::string>> read =
        plat::ReadPlainFile(SaveDataPath, SaveDataKind);
    // Recorded before decoding so SaveDataWrite later refuses to overwrite a file that exists but
    // failed to read.
    currentHost->keepUnreadableFile = !read.ok();
    if (currentHost->keepUnreadableFile) {
        std::fprintf(stderr,
                     "zq: %s %s; playing with the default settings, and it will not be "
                     "written\n",
                     SaveDataPath, read.error().c_str());
    }
    // An ok read with no value leaves every field as it was.
    if (read.ok() && read->has_value()) {
        const std::string& bytes = **read;
        SaveDataDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &SaveInUse());
    }
}

void SaveDataWrite() {
    if (currentHost->keepUnreadableFile || currentHost->withoutSaving) return;
    uint8_t bytes[SaveDataFileSize];
    SaveDataEncode(SaveInUse(), bytes);
    (void)plat::WritePlainFileAtomic(SaveDataPath, SaveDataKind, bytes, sizeof bytes);
}

void SaveDataKeepInMemory() {
    currentHost->withoutSaving = true;
    SaveInUse() = SaveData{};
}

// Order matters: the reset zeros everything first, then these two fields are set.
void SaveDataKeepInMemoryFrom(int32_t furthestStage, int32_t hiscore) {
    SaveDataKeepInMemory();
    SaveInUse().furthestStage = furthestStage;
    SaveInUse().hiscore = hiscore;
}
