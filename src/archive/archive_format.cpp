/*
 * Reads and writes the archive's header, file-entry, directory and name records as little-endian
 * fields. Versions 6 and up use 8-byte words for offsets, sizes, attributes and the code page, and
 * earlier versions use 4-byte words. The record sizes and which optional fields are present follow
 * from the version alone. Each reader first checks that the whole record lies inside the block and
 * returns false if it does not. Each writer appends its fields in the same order its reader reads
 * them.
 */
#include "archive/archive_format.h"

#include "archive/archive_names.h"

namespace {

bool Wide(int version) {
    return version >= 6;
}

// Whether `size` bytes at `offset` lie inside a block of `blockSize` bytes, without overflow.
bool Fits(uint64_t offset, uint64_t size, uint64_t blockSize) {
    // Checking offset first and then comparing size with blockSize - offset avoids computing
    // offset + size, which could wrap.
    return offset <= blockSize && size <= blockSize - offset;
}

}  // namespace

uint64_t LoadLe(const uint8_t* p, size_t bytes) {
    uint64_t value = 0;
    // Byte 0 is the least significant: the bytes {0x01, 0x02} give 0x0201.
    for (size_t i = bytes; i-- > 0;) value = value << 8 | p[i];
    return value;
}

void StoreLe(std::vector<uint8_t>* out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

size_t HeaderSize(int version) {
    // Magic and version take 2 bytes each and the table block size 4, followed by four words, plus
    // a code page word from version 4: 24 or 28 bytes with 4-byte words, 48 with 8-byte words.
    return Wide(version) ? 48 : version >= 4 ? 28 : 24;
}
size_t EntrySize(int version) {
    // Two words, three 8-byte times, then two or three words: 40 bytes for version 1, 44 for
    // versions 2 to 5, and 64 from version 6.
    return Wide(version) ? 64 : version >= 2 ? 44 : 40;
}
size_t DirSize(int version) {
    return Wide(version) ? 32 : 16;
}
uint64_t StoredSize(int version) {
    return Wide(version) ? ~uint64_t{0} : 0xFFFFFFFFu;
}

uint32_t HeaderCodePage(const ArchiveHeader& header) {
    if (header.version < 4) return DefaultCodePage;
    // A wide code page with any of its upper 32 bits set is not used; the default code page is
    // returned instead.
    if (header.version >= 6 && (header.codePage >> 32) != 0) return DefaultCodePage;
    return ValidCodePage(header.codePage);
}

std::vector<uint8_t> EncodeHeader(const ArchiveHeader& header) {
    std::vector<uint8_t> out;
    const size_t word = Wide(header.version) ? 8 : 4;
    StoreLe(&out, header.magic, 2);
    StoreLe(&out, header.version, 2);
    // The table block size takes 4 bytes in every version, unlike the word-sized fields after it.
    StoreLe(&out, header.tableBlockSize, 4);
    StoreLe(&out, header.dataAreaOffset, word);
    StoreLe(&out, header.tableBlockOffset, word);
    StoreLe(&out, header.fileTableOffset, word);
    StoreLe(&out, header.dirTableOffset, word);
    if (header.version >= 4) StoreLe(&out, header.codePage, word);
    return out;
}

bool DecodeHeader(const uint8_t* bytes, size_t size, ArchiveHeader* header) {
    // Magic and version must be read before the full header size is known, which is checked
    // against size below; header is written only on success.
    if (size < 4) return false;
    ArchiveHeader h;
    h.magic = static_cast<uint16_t>(LoadLe(bytes, 2));
    h.version = static_cast<uint16_t>(LoadLe(bytes + 2, 2));
    if (h.magic != ArchiveMagic || h.version < ArchiveMinVersion || h.version > ArchiveMaxVersion ||
        size < HeaderSize(h.version)) {
        return false;
    }
    const size_t word = Wide(h.version) ? 8 : 4;
    const uint8_t* p = bytes + 4;
    h.tableBlockSize = LoadLe(p, 4);
    p += 4;
    h.dataAreaOffset = LoadLe(p, word);
    h.tableBlockOffset = LoadLe(p + word, word);
    h.fileTableOffset = LoadLe(p + 2 * word, word);
    h.dirTableOffset = LoadLe(p + 3 * word, word);
    h.codePage = h.version >= 4 ? LoadLe(p + 4 * word, word) : DefaultCodePage;
    *header = h;
    return true;
}

bool ReadEntry(const std::vector<uint8_t>& block, int version, uint64_t offset, ArchiveEntry* e) {
    if (!Fits(offset, EntrySize(version), block.size())) return false;
    const uint8_t* p = block.data() + offset;
    const size_t word = Wide(version) ? 8 : 4;
    e->nameOffset = LoadLe(p, word);
    e->attributes = LoadLe(p + word, word);
    p += 2 * word;
    e->createdTime = LoadLe(p, 8);
    e->accessedTime = LoadLe(p + 8, 8);
    e->modifiedTime = LoadLe(p + 16, 8);
    p += 24;
    e->dataOffset = LoadLe(p, word);
    e->plainSize = LoadLe(p + word, word);
    // Version 1 entries have no packed-size field, so they read as stored members.
    e->packedSize = version >= 2 ? LoadLe(p + 2 * word, word) : StoredSize(version);
    return true;
}

bool ReadDir(const std::vector<uint8_t>& block, int version, uint64_t offset, ArchiveDir* dir) {
    if (!Fits(offset, DirSize(version), block.size())) return false;
    const uint8_t* p = block.data() + offset;
    const size_t word = Wide(version) ? 8 : 4;
    dir->selfEntryOffset = LoadLe(p, word);
    dir->parentOffset = LoadLe(p + word, word);
    // A narrow all-ones parent is widened to NoParent so callers compare against a single value;
    // AppendDir writes the low 4 bytes of NoParent, which this maps back.
    if (!Wide(version) && dir->parentOffset == 0xFFFFFFFFu) dir->parentOffset = NoParent;
    dir->childCount = LoadLe(p + 2 * word, word);
    dir->firstEntryOffset = LoadLe(p + 3 * word, word);
    return true;
}

void AppendEntry(std::vector<uint8_t>* out, int version, const ArchiveEntry& e) {
    const size_t word = Wide(version) ? 8 : 4;
    StoreLe(out, e.nameOffset, word);
    StoreLe(out, e.attributes, word);
    StoreLe(out, e.createdTime, 8);
    StoreLe(out, e.accessedTime, 8);
    StoreLe(out, e.modifiedTime, 8);
    StoreLe(out, e.dataOffset, word);
    StoreLe(out, e.plainSize, word);
    if (version >= 2) StoreLe(out, e.packedSize, word);
}

void AppendDir(std::vector<uint8_t>* out, int version, const ArchiveDir& dir) {
    const size_t word = Wide(version) ? 8 : 4;
    StoreLe(out, dir.selfEntryOffset, word);
    StoreLe(out, dir.parentOffset, word);
    StoreLe(out, dir.childCount, word);
    StoreLe(out, dir.firstEntryOffset, word);
}

bool ReadName(const std::vector<uint8_t>& block, uint64_t offset, NameView* name) {
    if (!Fits(offset, 4, block.size())) return false;
    const uint8_t* p = block.data() + offset;
    name->units = static_cast<uint16_t>(LoadLe(p, 2));
    name->sum = static_cast<uint16_t>(LoadLe(p + 2, 2));
    // The check above guarantees offset + 4 cannot overflow. The record is a 4-byte head, then
    // units * 4 search bytes, then units * 4 written bytes: with 3 units, search starts at +4,
    // written at +16, and the record spans 28 bytes.
    if (!Fits(offset + 4, uint64_t{name->units} * 8, block.size())) return false;
    name->search = p + 4;
    name->written = p + 4 + size_t{name->units} * 4;
    return true;
}
