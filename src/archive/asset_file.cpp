// Files opened by path: plain files, and members read through their own handle on the archive.
// Stored members are unscrambled piece by piece at the key position of each piece, so reads of
// any sizes give the same bytes; compressed members are decoded whole at open.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "archive/archive_reader.h"
#include "archive/lz_codec.h"
#include "outside/outside_file.h"

namespace {

// Small enough to stay in the cache between the read and the unscrambling, large enough that the
// extra read calls cost little.
constexpr uint64_t UnscramblePiece = uint64_t{256} << 10;

uint64_t ReadAt(int fd, uint8_t* buffer, uint64_t size, uint64_t offset) {
    return outside::ReadAtDescriptor(fd, buffer, size, offset);
}

// The most bytes a stream of `packed` bytes can decode to: every 4 code bytes one reference of
// the longest length.
uint64_t MostDecodedFrom(uint64_t packed) {
    return packed < LzHeaderSize ? 0 : (packed - LzHeaderSize) / 4 * LzMaxMatch + 3 * 35;
}

}  // namespace

AssetFile::~AssetFile() {
    if (fd >= 0) outside::CloseDescriptor(fd);
    ArchiveRelease(archive.get());
}

base::Result<std::unique_ptr<AssetFile>> OpenPlainAsset(const std::string& path, uint64_t maxSize) {
    base::Result<std::optional<outside::OpenFile>> opened = outside::OpenIfPresent(path, maxSize);
    if (!opened) return opened.failure();
    if (!opened->has_value()) return std::unique_ptr<AssetFile>();
    auto file = std::make_unique<AssetFile>();
    file->size = (*opened)->size();
    file->fd = (*opened)->Release();
    return file;
}

std::unique_ptr<AssetFile> ArchiveOpenMember(Archive* archive, const ArchiveMember& member) {
    auto file = std::make_unique<AssetFile>();
    ++archive->useCount;
    file->archive = archive->shared_from_this();
    file->version = archive->header.version;
    if (file->version == 7) {
        file->key = FileKey32(archive->keyString, member.keyNames);
        file->keyLength = 32;
    } else {
        std::copy(archive->key12.begin(), archive->key12.end(), file->key.begin());
        file->keyLength = 12;
    }
    const ArchiveEntry& entry = member.entry;
    const uint64_t dataArea = archive->header.dataAreaOffset;
    if (entry.dataOffset > ~dataArea) return nullptr;
    file->base = dataArea + entry.dataOffset;
    file->size = entry.plainSize;
    base::Result<outside::OpenFile> opened = outside::Open(archive->path, ~uint64_t{0});
    if (!opened) return nullptr;
    const uint64_t fileSize = opened->size();
    file->fd = opened->Release();
    const bool stored = entry.packedSize == StoredSize(file->version);
    const uint64_t extent = stored ? entry.plainSize : entry.packedSize;
    if (file->base > fileSize || extent > fileSize - file->base) return nullptr;
    if (stored) return file;

    // A stream cannot decode to more than this, so a damaged size cannot ask for a huge buffer.
    if (entry.plainSize > MostDecodedFrom(entry.packedSize)) return nullptr;
    // The archive's buffer for packed bytes, kept between opens (see PackedScratch).
    PackedScratch& scratch = archive->packedScratch;
    if (entry.packedSize > scratch.capacity) {
        scratch.bytes.reset(new (std::nothrow) uint8_t[entry.packedSize]);
        scratch.capacity = scratch.bytes ? entry.packedSize : 0;
        if (!scratch.bytes) return nullptr;
    }
    uint8_t* const packed = scratch.bytes.get();
    const uint64_t packedSize = entry.packedSize;
    const uint64_t position = file->version <= 4 ? file->base : entry.plainSize;
    // Read and unscrambled a piece at a time, so each piece is unscrambled while it is still in
    // the cache the read left it in rather than in a second pass over memory.
    for (uint64_t at = 0; at < packedSize; at += UnscramblePiece) {
        const uint64_t piece = std::min(UnscramblePiece, packedSize - at);
        if (ReadAt(file->fd, packed + at, piece, file->base + at) != piece) return nullptr;
        ArchiveXor(packed + at, piece, file->key.data(), file->keyLength, position + at);
    }
    file->contents.resize(entry.plainSize);
    const int64_t decoded =
        LzDecode(packed, packedSize, file->contents.data(), file->contents.size());
    if (decoded < 0 || static_cast<uint64_t>(decoded) != entry.plainSize) return nullptr;
    file->decoded = true;
    outside::CloseDescriptor(file->fd);
    file->fd = -1;
    return file;
}

std::string ArchiveMemberName(const Archive& archive, const std::string& innerPath) {
    return ShownFromWorkingFolder(archive.path) + ": " + innerPath;
}

std::unique_ptr<AssetFile> ArchiveAwareOpen(ArchiveSystem* system, const std::string& path,
                                            uint64_t maxSize, AssetOpenProblem* problem) {
    AssetOpenProblem found{path, ""};
    std::unique_ptr<AssetFile> file;
    std::string inner;
    AssetOpenProblem unreadableArchive;
    Archive* archive = ArchiveLocate(system, path, &inner, &unreadableArchive);
    ArchiveMember member;
    const bool inArchive = archive != nullptr && ArchiveFind(*archive, inner, &member);
    if (inArchive) {
        // The archive is read before the folder, so a member that fails is the answer; the
        // message names the member, not the plain file that was never looked at.
        found.where = ArchiveMemberName(*archive, inner);
        if (member.entry.plainSize > maxSize) {
            found.what = outside::TooLarge(maxSize);
        } else {
            file = ArchiveOpenMember(archive, member);
            if (!file) found.what = "is damaged";
        }
    }
    ArchiveRelease(archive);
    if (!inArchive) {
        base::Result<std::unique_ptr<AssetFile>> plain = OpenPlainAsset(path, maxSize);
        if (!plain) {
            found.what = plain.error();
        } else {
            file = std::move(plain.value());
            // Neither a member nor a plain file: an archive that should have held it but could
            // not be read is why.
            if (!file && !unreadableArchive.what.empty()) found = std::move(unreadableArchive);
        }
    }
    if (problem != nullptr) *problem = std::move(found);
    return file;
}

int64_t AssetRead(AssetFile* file, void* buffer, uint64_t size) {
    if (file == nullptr || buffer == nullptr) return 0;
    const uint64_t count = std::min(size, file->size - std::min(file->position, file->size));
    if (count == 0) {
        file->eof = true;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t got = count;
    if (file->decoded) {
        std::memcpy(out, file->contents.data() + file->position, count);
    } else if (file->archive == nullptr) {
        got = ReadAt(file->fd, out, count, file->position);
    } else {
        got = ReadAt(file->fd, out, count, file->base + file->position);
        const uint64_t key =
            file->version <= 4 ? file->base + file->position : file->size + file->position;
        ArchiveXor(out, got, file->key.data(), file->keyLength, key);
    }
    if (got < count) file->eof = true;
    file->position += got;
    return static_cast<int64_t>(got);
}

bool AssetSeek(AssetFile* file, int64_t offset, int whence) {
    if (file == nullptr) return false;
    int64_t from = 0;
    if (whence == SEEK_CUR) from = static_cast<int64_t>(file->position);
    if (whence == SEEK_END) from = static_cast<int64_t>(file->size);
    const int64_t target = from + offset;
    if (target < 0 || static_cast<uint64_t>(target) > file->size) return false;
    file->position = static_cast<uint64_t>(target);
    file->eof = false;
    return true;
}
