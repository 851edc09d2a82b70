// The archive layout, versions 1 to 7: header, file entries and directory entries, read from
// and written to little-endian bytes. Offsets out of a damaged table are checked at every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t ArchiveMagic = 0x5844;
constexpr int ArchiveMinVersion = 1;
constexpr int ArchiveMaxVersion = 7;
constexpr uint64_t DirectoryAttribute = 0x10;
constexpr uint64_t NoParent = ~uint64_t{0};

struct ArchiveHeader {
    uint16_t magic = ArchiveMagic;
    uint16_t version = ArchiveMaxVersion;
    uint64_t tableBlockSize = 0;
    uint64_t dataAreaOffset = 0;
    uint64_t tableBlockOffset = 0;
    uint64_t fileTableOffset = 0;
    uint64_t dirTableOffset = 0;
    uint64_t codePage = 0;  // as stored; ValidCodePage gives the one in force
};

struct ArchiveEntry {
    uint64_t nameOffset = 0;
    uint64_t attributes = 0;
    uint64_t createdTime = 0;
    uint64_t accessedTime = 0;
    uint64_t modifiedTime = 0;
    uint64_t dataOffset = 0;
    uint64_t plainSize = 0;
    uint64_t packedSize = 0;  // StoredSize(version) when not compressed
};

struct ArchiveDir {
    uint64_t selfEntryOffset = 0;
    uint64_t parentOffset = NoParent;
    uint64_t childCount = 0;
    uint64_t firstEntryOffset = 0;
};

// Sizes by version.
size_t HeaderSize(int version);
size_t EntrySize(int version);
size_t DirSize(int version);
// The packed size that marks a stored member (all bits of the field set).
uint64_t StoredSize(int version);
// The code page the header names (versions 1 to 3 have none and use 932).
uint32_t HeaderCodePage(const ArchiveHeader& header);

// Header bytes (HeaderSize(version) of them) and back. Decoding reads the version from the bytes.
std::vector<uint8_t> EncodeHeader(const ArchiveHeader& header);
bool DecodeHeader(const uint8_t* bytes, size_t size, ArchiveHeader* header);

// Entries at an offset within the table block. False when they do not fit in it.
bool ReadEntry(const std::vector<uint8_t>& block, int version, uint64_t offset, ArchiveEntry* e);
bool ReadDir(const std::vector<uint8_t>& block, int version, uint64_t offset, ArchiveDir* dir);
void AppendEntry(std::vector<uint8_t>* out, int version, const ArchiveEntry& e);
void AppendDir(std::vector<uint8_t>* out, int version, const ArchiveDir& dir);

// The name record at a name-table offset: its search form and its name as written, both with
// their zero padding. False when the record does not fit in the block.
struct NameView {
    uint16_t units = 0;
    uint16_t sum = 0;
    const uint8_t* search = nullptr;
    const uint8_t* written = nullptr;
};
bool ReadName(const std::vector<uint8_t>& block, uint64_t offset, NameView* name);

uint64_t LoadLe(const uint8_t* p, size_t bytes);
void StoreLe(std::vector<uint8_t>* out, uint64_t value, size_t bytes);
