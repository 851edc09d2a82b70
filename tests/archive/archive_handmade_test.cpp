// Archives written byte by byte from the format's tables, so the reader is checked against the
// format itself and not only against the packer. Both hold the same tree:
//   a.txt          stored, "hello"
//   sub/run.bin    compressed: 100 x 'Z' as one literal and one reference
// The key bytes below were worked out apart from the code: the 12-byte key of "Test" through the
// per-position transformation, and SHA-256 digests of "Test", "TestA.TXT" and "TestRUN.BINSUB".
#include <cstring>

#include "archive_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes Key12OfTest = {0xF8, 0x90, 0x96, 0x4D, 0xB9, 0xA0, 0x55, 0xF7, 0x05, 0x41, 0x6C, 0xAF};
const Bytes Sha256Test = {0x53, 0x2E, 0xAA, 0xBD, 0x95, 0x74, 0x88, 0x0D, 0xBF, 0x76, 0xB9,
                          0xB8, 0xCC, 0x00, 0x83, 0x2C, 0x20, 0xA6, 0xEC, 0x11, 0x3D, 0x68,
                          0x22, 0x99, 0x55, 0x0D, 0x7A, 0x6E, 0x0F, 0x34, 0x5E, 0x25};
const Bytes Sha256ATxt = {0xEC, 0x1D, 0x0C, 0x94, 0x08, 0xFC, 0x04, 0x6A, 0xD0, 0xB9, 0x57,
                          0xE6, 0x22, 0x69, 0xA3, 0x8E, 0x52, 0x4B, 0x81, 0x7A, 0x9D, 0x46,
                          0x9E, 0x25, 0x6F, 0x6C, 0x54, 0x26, 0x21, 0xE2, 0xE0, 0x66};
const Bytes Sha256RunBin = {0xCE, 0x02, 0x25, 0xDA, 0x74, 0xCF, 0x7C, 0xE6, 0x3F, 0x68, 0x4A,
                            0x40, 0x97, 0xA4, 0x87, 0x40, 0xC7, 0xE7, 0x61, 0x8C, 0xE7, 0xD1,
                            0xDE, 0xB1, 0x2E, 0x83, 0x74, 0x08, 0xA6, 0x98, 0xD8, 0x0A};

struct Writer {
    Bytes bytes;
    void U(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Text(const char* s, size_t padded) {
        const size_t n = std::strlen(s);
        bytes.insert(bytes.end(), s, s + n);
        bytes.insert(bytes.end(), padded - n, 0);
    }
};

const Bytes Hello = BytesOf("hello");
// 100 x 'Z': plainLength 100, streamLength 14, escape 0x40, 'Z', reference (d 0xFC -> code 0xFD,
// extra 2, distance byte 0).
const Bytes RunStream = {100, 0, 0, 0, 14, 0, 0, 0, 0x40, 'Z', 0x40, 0xFD, 0x02, 0x00};

// The table block: name table, file table, directory table. `w` is the field width, 4 or 8;
// `allBits` (all bits of a field set) marks a stored member and the root's missing parent.
Bytes TableBlock(int w, uint64_t allBits, uint64_t* fileTable, uint64_t* dirTable) {
    Writer t;
    // Names: root "" at 0, "a.txt" at 12, "sub" at 32, "run.bin" at 44.
    t.U(1, 2), t.U(0, 2), t.Text("", 4), t.Text("", 4);
    t.U(2, 2), t.U('A' + '.' + 'T' + 'X' + 'T', 2), t.Text("A.TXT", 8), t.Text("a.txt", 8);
    t.U(1, 2), t.U('S' + 'U' + 'B', 2), t.Text("SUB", 4), t.Text("sub", 4);
    t.U(2, 2), t.U('R' + 'U' + 'N' + '.' + 'B' + 'I' + 'N', 2), t.Text("RUN.BIN", 8),
        t.Text("run.bin", 8);
    *fileTable = t.bytes.size();
    const uint64_t entry = w == 8 ? 64 : 44, dir = w == 8 ? 32 : 16;
    auto file = [&](uint64_t name, uint64_t attributes, uint64_t data, uint64_t plain,
                    uint64_t packed) {
        t.U(name, w), t.U(attributes, w), t.U(0, 8), t.U(0, 8), t.U(0, 8);
        t.U(data, w), t.U(plain, w), t.U(packed, w);
    };
    file(0, 0x10, 0, 0, 0);                    // root
    file(12, 0x20, 0, 5, allBits);             // a.txt
    file(32, 0x10, dir, 0, 0);                 // sub: its directory entry
    file(44, 0x20, 5, 100, RunStream.size());  // sub/run.bin
    *dirTable = t.bytes.size();
    t.U(0, w), t.U(allBits, w), t.U(2, w), t.U(entry, w);        // root
    t.U(2 * entry, w), t.U(0, w), t.U(1, w), t.U(3 * entry, w);  // sub
    return t.bytes;
}

void Xor(Bytes* bytes, size_t from, size_t count, const Bytes& key, uint64_t position) {
    for (size_t i = 0; i < count; ++i) (*bytes)[from + i] ^= key[(position + i) % key.size()];
}

Bytes Version4() {
    uint64_t fileTable, dirTable;
    const Bytes block = TableBlock(4, 0xFFFFFFFF, &fileTable, &dirTable);
    Writer a;
    const uint64_t dataArea = 28, tableBlock = dataArea + Hello.size() + RunStream.size();
    a.U(0x5844, 2), a.U(4, 2), a.U(block.size(), 4), a.U(dataArea, 4), a.U(tableBlock, 4);
    a.U(fileTable, 4), a.U(dirTable, 4), a.U(65001, 4);
    a.bytes.insert(a.bytes.end(), Hello.begin(), Hello.end());
    a.bytes.insert(a.bytes.end(), RunStream.begin(), RunStream.end());
    a.bytes.insert(a.bytes.end(), block.begin(), block.end());
    // Versions 1 to 4: every byte under the 12-byte key at its file offset.
    Xor(&a.bytes, 0, a.bytes.size(), Key12OfTest, 0);
    return a.bytes;
}

Bytes Version7() {
    uint64_t fileTable, dirTable;
    const Bytes block = TableBlock(8, ~uint64_t{0}, &fileTable, &dirTable);
    Writer a;
    const uint64_t dataArea = 48, tableBlock = dataArea + Hello.size() + RunStream.size();
    a.U(0x5844, 2), a.U(7, 2), a.U(block.size(), 4), a.U(dataArea, 8), a.U(tableBlock, 8);
    a.U(fileTable, 8), a.U(dirTable, 8), a.U(65001, 8);
    a.bytes.insert(a.bytes.end(), Hello.begin(), Hello.end());
    a.bytes.insert(a.bytes.end(), RunStream.begin(), RunStream.end());
    a.bytes.insert(a.bytes.end(), block.begin(), block.end());
    Xor(&a.bytes, 0, 48, Sha256Test, 0);
    // Members from key position plainSize; the table block from 0.
    Xor(&a.bytes, 48, Hello.size(), Sha256ATxt, Hello.size());
    Xor(&a.bytes, 48 + Hello.size(), RunStream.size(), Sha256RunBin, 100);
    Xor(&a.bytes, tableBlock, block.size(), Sha256Test, 0);
    return a.bytes;
}

TEST(ArchiveKeysTest, DerivedKeysMatchTheirWorkedValues) {
    const Key12 key12 = ArchiveKey12("Test");
    EXPECT_EQ(Bytes(key12.begin(), key12.end()), Key12OfTest);
    const Key32 key32 = ArchiveKey32("Test");
    EXPECT_EQ(Bytes(key32.begin(), key32.end()), Sha256Test);
    const Key32 file = FileKey32("Test", {"RUN.BIN", "SUB"});
    EXPECT_EQ(Bytes(file.begin(), file.end()), Sha256RunBin);
    // Word-wise and byte-wise scrambling agree from every start and at every length.
    for (uint64_t position : {0, 5, 11, 12, 31, 1000}) {
        for (size_t count : {0, 1, 7, 8, 9, 45}) {
            Bytes bytes(count, 0x33), expect(count, 0x33);
            ArchiveXor(bytes.data(), count, key32.data(), 32, position);
            Xor(&expect, 0, count, Sha256Test, position);
            EXPECT_EQ(bytes, expect) << position << " " << count;
        }
    }
}

class HandmadeArchiveTest : public ArchiveFolderTest, public ::testing::WithParamInterface<int> {};

TEST_P(HandmadeArchiveTest, ReadsTheStoredAndTheCompressedMember) {
    WriteBytes("hand.dat", GetParam() == 4 ? Version4() : Version7());
    ArchiveSystem system;
    system.keyString = "Test";
    base::Result<Archive*> opened = ArchiveOpen(&system, "hand.dat");
    ASSERT_TRUE(opened.ok()) << opened.error();
    Archive* archive = *opened;
    EXPECT_EQ(archive->header.version, GetParam());
    EXPECT_EQ(archive->codePage, 65001u);
    ArchiveMember member;
    ASSERT_TRUE(ArchiveFind(*archive, "A.txt", &member));
    std::unique_ptr<AssetFile> file = ArchiveOpenMember(archive, member);
    ASSERT_TRUE(file);
    uint8_t first[2], rest[8];
    EXPECT_EQ(AssetRead(file.get(), first, 2), 2);
    EXPECT_EQ(AssetRead(file.get(), rest, 8), 3);
    EXPECT_EQ(std::string(first, first + 2) + std::string(rest, rest + 3), "hello");
    ASSERT_TRUE(ArchiveFind(*archive, "sub/RUN.bin", &member));
    EXPECT_EQ(ReadAll(ArchiveOpenMember(archive, member).get()), Bytes(100, 'Z'));
    std::vector<ArchiveListing> listing;
    ASSERT_TRUE(ArchiveList(*archive, &listing));
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0].path, "a.txt");
    EXPECT_EQ(listing[1].path, "sub/run.bin");
}

INSTANTIATE_TEST_SUITE_P(Versions, HandmadeArchiveTest, ::testing::Values(4, 7));

}  // namespace
