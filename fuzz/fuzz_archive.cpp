// Opening and reading through an archive made of arbitrary bytes. The first byte chooses how
// the rest becomes the archive file: 0 as it is; otherwise it is a plain image whose header and
// table block this target scrambles under the key itself (for versions 1 to 4 the whole file),
// so mutations reach the tables rather than stopping at the magic. Every member found is then
// opened by its path and by the listing and read in pieces.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace {

const char* const Key = "Fuzz1234";

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/zq-fuzz-archive-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
        return std::string(pattern);
    }();
    return folder;
}

void ScrambleImage(std::vector<uint8_t>* bytes) {
    if (bytes->size() < 4) return;
    const int version = static_cast<int>(LoadLe(bytes->data() + 2, 2));
    const Key12 key12 = ArchiveKey12(Key);
    const Key32 key32 = ArchiveKey32(Key);
    if (version >= 1 && version <= 4) {
        ArchiveXor(bytes->data(), bytes->size(), key12.data(), 12, 0);
        return;
    }
    ArchiveHeader header;
    if (!DecodeHeader(bytes->data(), bytes->size(), &header)) return;
    const uint8_t* key = version == 7 ? key32.data() : key12.data();
    const size_t keyLength = version == 7 ? 32 : 12;
    ArchiveXor(bytes->data(), HeaderSize(version), key, keyLength, 0);
    const uint64_t size = bytes->size();
    if (header.tableBlockOffset <= size &&
        header.tableBlockSize <= size - header.tableBlockOffset) {
        ArchiveXor(bytes->data() + header.tableBlockOffset, header.tableBlockSize, key, keyLength,
                   0);
    }
}

void ReadInPieces(AssetFile* file) {
    uint8_t buffer[97];
    size_t piece = 1;
    for (int reads = 0; reads < 4096; ++reads) {
        if (AssetRead(file, buffer, piece) == 0) break;
        piece = piece * 3 % 97 + 1;
    }
    AssetSeek(file, -5, SEEK_END);
    AssetRead(file, buffer, sizeof buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = Folder() + "/fuzz.dat";
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] != 0) ScrambleImage(&bytes);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    ArchiveSystem system;
    system.keyString = Key;
    base::Result<Archive*> opened = ArchiveOpen(&system, path);
    if (!opened) return 0;
    Archive* archive = *opened;
    std::vector<ArchiveListing> files;
    ArchiveList(*archive, &files);
    for (size_t i = 0; i < files.size() && i < 64; ++i) {
        if (auto file = ArchiveOpenMember(archive, files[i].member)) ReadInPieces(file.get());
        // The same member by its path, through the lookup the game uses.
        if (auto file = ArchiveAwareOpen(&system, Folder() + "/fuzz/" + files[i].path)) {
            ReadInPieces(file.get());
        }
    }
    ArchiveMember member;
    for (const char* inner : {"a", "A/B", "../x", "./a/../b", "\\x\\y", "sub/deep/file.bin"}) {
        ArchiveFind(*archive, inner, &member);
    }
    ArchiveRelease(archive);
    return 0;
}
