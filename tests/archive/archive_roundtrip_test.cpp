// Archives written by the packer and read back: every version, stored and compressed, nested
// folders, names of every padding length, the keys, reads in pieces and seeks.
#include <random>

#include "archive/archive_names.h"
#include "archive_fixture.h"

namespace {

std::vector<ArchiveInput> SampleFiles() {
    std::mt19937 random(5);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> text;
    for (int i = 0; i < 400; ++i) {
        const std::string line = "row " + std::to_string(i % 17) + " of the maze\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    return {
        {"abc", BytesOf("three")},  // 3-byte name: one unit
        {"abcd", BytesOf("four")},  // 4 bytes: two units, four zero bytes
        {"abcde", text},            // 5 bytes: two units
        {"grp/Title.png", noise},  {"grp/sub/Deep/Run100.bin", std::vector<uint8_t>(100, 'Z')},
        {"grp/sub/empty.txt", {}}, {"se/a.wav", text},
    };
}

class RoundTripTest : public ArchiveFolderTest,
                      public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(RoundTripTest, EveryMemberReadsBackWholeAndInPieces) {
    const auto [version, store] = GetParam();
    ArchiveWriteOptions options;
    options.version = version;
    options.keyString = "Zq7rTm4K";
    options.store = store;
    const std::vector<ArchiveInput> files = SampleFiles();
    Pack("pack.dat", files, options);

    ArchiveSystem system;
    system.keyString = "Zq7rTm4K";
    base::Result<Archive*> opened = ArchiveOpen(&system, "pack.dat");
    ASSERT_TRUE(opened.ok()) << opened.error();
    Archive* archive = *opened;
    EXPECT_EQ(archive->header.version, version);

    std::vector<ArchiveListing> listing;
    ASSERT_TRUE(ArchiveList(*archive, &listing));
    ASSERT_EQ(listing.size(), files.size());

    bool anyCompressed = false;
    for (const ArchiveInput& file : files) {
        ArchiveMember member;
        ASSERT_TRUE(ArchiveFind(*archive, file.path, &member)) << file.path;
        anyCompressed |= member.entry.packedSize != StoredSize(version);
        std::unique_ptr<AssetFile> open = ArchiveOpenMember(archive, member);
        ASSERT_TRUE(open) << file.path;
        EXPECT_EQ(ReadAll(open.get()), file.data) << file.path;

        // Pieces of every size from 1 to 13, then a seek back and one read of the rest.
        ASSERT_TRUE(AssetSeek(open.get(), 0, SEEK_SET));
        std::vector<uint8_t> pieces;
        for (size_t n = 1; pieces.size() < file.data.size(); n = n % 13 + 1) {
            uint8_t buffer[13];
            const int64_t got = AssetRead(open.get(), buffer, n);
            ASSERT_GT(got, 0);
            pieces.insert(pieces.end(), buffer, buffer + got);
        }
        EXPECT_EQ(pieces, file.data) << file.path;
        uint8_t one;
        EXPECT_EQ(AssetRead(open.get(), &one, 1), 0);
        EXPECT_TRUE(open->eof);
        if (file.data.size() > 10) {
            ASSERT_TRUE(AssetSeek(open.get(), -10, SEEK_END));
            std::vector<uint8_t> tail(10);
            EXPECT_EQ(AssetRead(open.get(), tail.data(), 100), 10);
            EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.data.end() - 10));
        }
        EXPECT_FALSE(AssetSeek(open.get(), 1, SEEK_END));
    }
    EXPECT_EQ(anyCompressed, !store && version >= 2);
    // Names match whatever their case; the version 7 key is made from the names as found.
    ArchiveMember deep;
    ASSERT_TRUE(ArchiveFind(*archive, "GRP\\SUB/deep/run100.BIN", &deep));
    EXPECT_EQ(deep.keyNames, (std::vector<std::string>{"RUN100.BIN", "DEEP", "SUB", "GRP"}));
    EXPECT_EQ(ReadAll(ArchiveOpenMember(archive, deep).get()), std::vector<uint8_t>(100, 'Z'));
}

INSTANTIATE_TEST_SUITE_P(Versions, RoundTripTest,
                         ::testing::Combine(::testing::Range(1, 8), ::testing::Bool()));

TEST_F(ArchiveFolderTest, CompressedMembersOfMoreThanOneReadPiece) {
    // Random 64-byte blocks, each twice: about 1 MiB that packs to about half, so the packed
    // bytes are read and unscrambled in several pieces, each from its own key position (the
    // file offset up to version 4, the plain size plus the offset after; with the 12-byte key a
    // piece that started from the wrong position would come out garbled).
    std::mt19937 random(9);
    std::vector<uint8_t> data;
    while (data.size() < (size_t{1} << 20)) {
        uint8_t block[64];
        for (uint8_t& b : block) b = static_cast<uint8_t>(random());
        data.insert(data.end(), block, block + 64);
        data.insert(data.end(), block, block + 64);
    }
    for (const int version : {4, 7}) {
        ArchiveWriteOptions options;
        options.version = version;
        options.keyString = "Zq7rTm4K";
        // A small member first, so the large one does not start at the data area's start.
        Pack("big.dat", {{"a.txt", BytesOf("first")}, {"big.bin", data}}, options);
        ArchiveSystem system;
        system.keyString = "Zq7rTm4K";
        base::Result<Archive*> opened = ArchiveOpen(&system, "big.dat");
        ASSERT_TRUE(opened.ok()) << opened.error();
        Archive* archive = *opened;
        ArchiveMember member;
        ASSERT_TRUE(ArchiveFind(*archive, "big.bin", &member));
        EXPECT_GT(member.entry.packedSize, 2 * (uint64_t{1} << 18)) << version;
        EXPECT_LT(member.entry.packedSize, data.size()) << version;
        std::unique_ptr<AssetFile> open = ArchiveOpenMember(archive, member);
        ASSERT_TRUE(open) << version;
        EXPECT_EQ(ReadAll(open.get()), data) << version;
    }
}

TEST(ArchiveNamesTest, RecordsPadToWholeUnitsWithAtLeastOneZeroByte) {
    const struct {
        std::string name;
        uint16_t units;
    } cases[] = {{"", 1}, {"abc", 1}, {"abcd", 2}, {"abcde", 2}, {"abcdefgh", 3}};
    for (const auto& c : cases) {
        const std::string record = NameRecord(65001, c.name);
        EXPECT_EQ(record.size(), 4u + c.units * 8u) << c.name;
        EXPECT_EQ(static_cast<uint8_t>(record[0]), c.units) << c.name;
        EXPECT_EQ(record.substr(4 + c.name.size(), 1), std::string(1, '\0')) << c.name;
    }
    // Only the ASCII letters change: a Shift-JIS trail byte in the 'a'..'z' range stays, and so
    // does a UTF-8 letter.
    EXPECT_EQ(SearchForm(932, "a\x83\x61z"), "A\x83\x61Z");
    EXPECT_EQ(SearchForm(65001, "\xC3\xA9x"), "\xC3\xA9X");
    EXPECT_EQ(SearchForm(1200, std::string("a\0b\0", 4)), std::string("A\0B\0", 4));
    EXPECT_EQ(SearchForm(1201, std::string("\0a\0b", 4)), std::string("\0A\0B", 4));
    const NameKey key = MakeNameKey(65001, "title.png");
    EXPECT_EQ(key.sum, ('T' + 'I' + 'T' + 'L' + 'E' + '.' + 'P' + 'N' + 'G') & 0xFFFF);
}

TEST_F(ArchiveFolderTest, CodePagesOtherThanUtf8) {
    // Version 3 has no code page field and is read as Shift-JIS: the packer converts names to it.
    // 表 (0x95 0x5C) ends in the byte of '\', and ヂ (0x83 0x61) in the byte of 'a'; neither may
    // split the path or change case.
    const std::vector<ArchiveInput> files = {{"\xE8\xA1\xA8/\xE3\x83\x82.txt", BytesOf("sjis")},
                                             {"\xEF\xBD\x81"
                                              "b.txt",
                                              BytesOf("wide")}};
    ArchiveWriteOptions options;
    options.version = 3;
    options.keyString = "Test";
    Pack("sjis.dat", files, options);
    options.version = 7;
    options.codePage = 1200;
    Pack("utf16.dat", files, options);
    options.codePage = 65001;
    Pack("utf8.dat", files, options);

    ArchiveSystem system;
    system.keyString = "Test";
    for (const char* name : {"sjis.dat", "utf16.dat", "utf8.dat"}) {
        base::Result<Archive*> opened = ArchiveOpen(&system, name);
        ASSERT_TRUE(opened.ok()) << name << opened.error();
        Archive* archive = *opened;
        ArchiveMember member;
        ASSERT_TRUE(ArchiveFind(*archive, "\xE8\xA1\xA8\\\xE3\x83\x82.TXT", &member)) << name;
        EXPECT_EQ(ReadAll(ArchiveOpenMember(archive, member).get()), BytesOf("sjis")) << name;
        // Names that differ only in a non-ASCII letter (full-width a and A) do not match.
        EXPECT_TRUE(ArchiveFind(*archive,
                                "\xEF\xBD\x81"
                                "B.txt",
                                &member))
            << name;
        EXPECT_FALSE(ArchiveFind(*archive,
                                 "\xEF\xBC\xA1"
                                 "b.txt",
                                 &member))
            << name;
        std::vector<ArchiveListing> listing;
        ASSERT_TRUE(ArchiveList(*archive, &listing));
        ASSERT_EQ(listing.size(), 2u);
        EXPECT_EQ(listing[1].path, "\xE8\xA1\xA8/\xE3\x83\x82.txt") << name;
    }
    EXPECT_EQ(system.archives[0]->codePage, 932u);
    EXPECT_EQ(system.archives[1]->codePage, 1200u);
}

TEST_F(ArchiveFolderTest, KeysDecideWhichArchivesOpen) {
    const std::vector<ArchiveInput> files = {{"a.txt", BytesOf("hello")}};
    ArchiveWriteOptions options;
    options.keyString = "Right1";
    for (int version : {4, 6, 7}) {
        options.version = version;
        Pack("v" + std::to_string(version) + ".dat", files, options);
    }
    options.version = 6;
    options.fallbackKey = true;
    Pack("fallback.dat", files, options);

    ArchiveSystem right;
    right.keyString = "Right1";
    ArchiveSystem wrong;
    wrong.keyString = "Wrong2";
    for (const char* name : {"v4.dat", "v6.dat", "v7.dat"}) {
        EXPECT_TRUE(ArchiveOpen(&right, name).ok()) << name;
        base::Result<Archive*> refused = ArchiveOpen(&wrong, name);
        ASSERT_FALSE(refused.ok()) << name;
        EXPECT_EQ(refused.error(), "not an archive, or not under this key");
    }
    // A version 6 archive does not show its magic under the 32-byte key; the 12-byte one finds it.
    std::ifstream in("v6.dat", std::ios::binary);
    uint8_t first[4];
    in.read(reinterpret_cast<char*>(first), 4);
    ArchiveXor(first, 4, ArchiveKey32("Right1").data(), 32, 0);
    EXPECT_NE(first[0] | first[1] << 8, ArchiveMagic);

    // The fallback key opens under any key string, and serves the whole archive.
    base::Result<Archive*> opened = ArchiveOpen(&wrong, "fallback.dat");
    ASSERT_TRUE(opened.ok()) << opened.error();
    Archive* archive = *opened;
    EXPECT_EQ(archive->key12, FallbackKey12);
    ArchiveMember member;
    ASSERT_TRUE(ArchiveFind(*archive, "A.TXT", &member));
    EXPECT_EQ(ReadAll(ArchiveOpenMember(archive, member).get()), BytesOf("hello"));
}

TEST_F(ArchiveFolderTest, InnerPathsWithDotsAndFoldersNamedAsFiles) {
    ArchiveWriteOptions options;
    options.keyString = "k";
    Pack("a.dat",
         {{"top.txt", BytesOf("top")}, {"d/in.txt", BytesOf("in")}, {"d/e/x", BytesOf("x")}},
         options);
    ArchiveSystem system;
    system.keyString = "k";
    base::Result<Archive*> opened = ArchiveOpen(&system, "a.dat");
    ASSERT_TRUE(opened.ok()) << opened.error();
    Archive* archive = *opened;
    ArchiveMember member;
    for (const char* found : {"top.txt", "/top.txt", "./d/../top.txt", "d/./in.txt", "d//in.txt",
                              "d/e/../../d/e/x", "d/e/x"}) {
        EXPECT_TRUE(ArchiveFind(*archive, found, &member)) << found;
    }
    for (const char* missing : {"d", "d/e", "d/", "../top.txt", "top.txt/x", "D/E/Y", "", "e/x"}) {
        EXPECT_FALSE(ArchiveFind(*archive, missing, &member)) << missing;
    }
}

TEST_F(ArchiveFolderTest, UseCountsAndTheLimitOnOpenArchives) {
    ArchiveWriteOptions options;
    options.keyString = "k";
    for (int i = 0; i < 4; ++i)
        Pack("a" + std::to_string(i) + ".dat", {{"f", BytesOf("x")}}, options);
    ArchiveSystem system;
    system.keyString = "k";
    system.maxArchives = 2;
    base::Result<Archive*> a0 = ArchiveOpen(&system, "a0.dat");
    ASSERT_TRUE(a0.ok()) << a0.error();
    base::Result<Archive*> again = ArchiveOpen(&system, "a0.dat");
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *a0);
    EXPECT_EQ((*a0)->useCount, 2);
    base::Result<Archive*> a1 = ArchiveOpen(&system, "a1.dat");
    ASSERT_TRUE(a1.ok()) << a1.error();
    // Both in use: a third cannot open.
    base::Result<Archive*> third = ArchiveOpen(&system, "a2.dat");
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error(), "too many archives open");
    // An open member holds a use of its archive after the archive's own uses are gone.
    ArchiveMember member;
    ASSERT_TRUE(ArchiveFind(**a1, "f", &member));
    std::unique_ptr<AssetFile> file = ArchiveOpenMember(*a1, member);
    ArchiveRelease(*a1);
    ArchiveRelease(*a0);
    ArchiveRelease(*a0);
    ASSERT_TRUE(ArchiveOpen(&system, "a2.dat").ok());  // a0 closed to make room
    EXPECT_EQ(system.archives.size(), 2u);
    EXPECT_EQ(system.archives[0]->path, "a1.dat");
    EXPECT_FALSE(ArchiveOpen(&system, "a3.dat").ok());
    file.reset();
    EXPECT_TRUE(ArchiveOpen(&system, "a3.dat").ok());
}

TEST_F(ArchiveFolderTest, DamagedArchivesAndMembersAreRefused) {
    ArchiveWriteOptions options;
    options.keyString = "k";
    options.version = 4;  // every byte under the key at its file offset: easy to damage in place
    std::vector<uint8_t> text(2000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("maze "[i % 5]);
    Pack("good.dat", {{"t.txt", text}}, options);
    std::ifstream in("good.dat", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());

    ArchiveSystem system;
    system.keyString = "k";
    std::vector<uint8_t> cut(good.begin(), good.end() - 8);
    WriteBytes("cut.dat", cut);
    EXPECT_FALSE(ArchiveOpen(&system, "cut.dat").ok());
    std::vector<uint8_t> later = good;
    later[2] ^= 8 ^ 4;  // version 8
    WriteBytes("later.dat", later);
    EXPECT_FALSE(ArchiveOpen(&system, "later.dat").ok());
    WriteBytes("tiny.dat", {1, 2});
    EXPECT_FALSE(ArchiveOpen(&system, "tiny.dat").ok());

    // The compressed member's code damaged: the member is found but its open fails, and the
    // lookup by path does not fall back to a plain file of the same path.
    std::vector<uint8_t> damaged = good;
    damaged[28 + 4] ^= 1;  // the stream's own length no longer matches its packed size
    std::filesystem::create_directory("damaged");
    WriteBytes("damaged.dat", damaged);
    WriteText("damaged/t.txt", "plain");
    WriteText("damaged/u.txt", "plain");
    ArchiveSystem lookup;
    lookup.keyString = "k";
    EXPECT_EQ(ArchiveAwareOpen(&lookup, "damaged/t.txt"), nullptr);
    std::unique_ptr<AssetFile> plain = ArchiveAwareOpen(&lookup, "damaged/u.txt");
    ASSERT_TRUE(plain);
    EXPECT_EQ(ReadAll(plain.get()), BytesOf("plain"));
}

}  // namespace
