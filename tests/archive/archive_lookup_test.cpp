// Finding archives by path, and the platform's file layer reading assets through them.
#include <cctype>

#include "archive_fixture.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

ArchiveWriteOptions Options(int version = 7) {
    ArchiveWriteOptions options;
    options.version = version;
    options.keyString = "Zq7rTm4K";
    return options;
}

std::string ReadByPath(ArchiveSystem* system, const std::string& path) {
    std::unique_ptr<AssetFile> file = ArchiveAwareOpen(system, path);
    if (!file) return "<none>";
    std::string out(file->size, '\0');
    if (file->size > 0) AssetRead(file.get(), out.data(), file->size);
    return out;
}

class LookupTest : public ArchiveFolderTest {
   protected:
    void SetUp() override {
        ArchiveFolderTest::SetUp();
        fs::create_directories("game/grp_t/inner");
        fs::current_path("game");
        system_.keyString = "Zq7rTm4K";
    }
    ArchiveSystem system_;
};

TEST_F(LookupTest, ArchiveBesideItsFolderHidesTheFolderOnlyForWhatItHolds) {
    Pack("GRP_T.DAT",
         {{"title.png", BytesOf("from archive")}, {"inner/x", BytesOf("x in archive")}}, Options());
    WriteText("grp_t/title.png", "from folder");
    WriteText("grp_t/only.png", "only in folder");
    WriteText("grp_t/inner/file", "plain inner file");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/title.png"), "from archive");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/TITLE.PNG"), "from archive");
    EXPECT_EQ(ReadByPath(&system_, "Grp_T\\Title.png"), "from archive");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/inner/x"), "x in archive");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/only.png"), "only in folder");
    // A directory of the archive named as a file is not in it: the plain path is tried.
    EXPECT_EQ(ReadByPath(&system_, "grp_t/inner"), "<none>");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/missing.png"), "<none>");
    std::string inner;
    Archive* archive = ArchiveLocate(&system_, "grp_t/title.png", &inner);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(inner, "title.png");
    EXPECT_EQ(fs::path(archive->path).filename(), "GRP_T.DAT");
    ArchiveRelease(archive);
}

TEST_F(LookupTest, TheSearchWalksFromTheRootAndRemembersTheFoldersFound) {
    // An archive named after the working directory itself comes first, since the walk goes from
    // the left: ../game.dat stands for this whole folder.
    Pack("../game.dat", {{"grp_t/a.png", BytesOf("outer")}}, Options(6));
    Pack("grp_t.dat", {{"a.png", BytesOf("inner")}, {"b.png", BytesOf("b")}}, Options(5));
    EXPECT_EQ(ReadByPath(&system_, "grp_t/a.png"), "outer");
    std::string folder = fs::current_path().string();
    for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(system_.remembered.size(), 1u);
    EXPECT_EQ(system_.remembered[0].folder, folder);
    // The folder found is used again without a new walk: this one is not in it, so the plain
    // file serves.
    WriteText("grp_t/b.png", "plain b");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/b.png"), "plain b");
    // Each component is tried only where a separator follows, so the file name itself is never
    // an archive: data.dat here is the game's settings file, read as the plain file it is.
    WriteText("data.dat", "settings");
    EXPECT_EQ(ReadByPath(&system_, "data.dat"), "settings");
}

TEST_F(LookupTest, EachArchiveFoundIsRememberedBesideTheOthers) {
    // A game reads from several archives in turn; each keeps answering for its own folder only.
    Pack("grp_t.dat", {{"a.png", BytesOf("picture")}}, Options(5));
    Pack("se_t.dat", {{"a.wav", BytesOf("sound")}}, Options(5));
    WriteText("grp_t/a.wav", "plain grp_t a.wav");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ReadByPath(&system_, "grp_t/a.png"), "picture");
        EXPECT_EQ(ReadByPath(&system_, "se_t/a.wav"), "sound");
        EXPECT_EQ(ReadByPath(&system_, "grp_t/a.wav"), "plain grp_t a.wav");
        EXPECT_EQ(ReadByPath(&system_, "se_t/a.png"), "<none>");
    }
    EXPECT_EQ(system_.remembered.size(), 2u);
    ArchiveCloseAll(&system_);
    EXPECT_TRUE(system_.remembered.empty());
    EXPECT_EQ(ReadByPath(&system_, "se_t/a.wav"), "sound");
}

TEST_F(LookupTest, TheNextGameSeesArchivesMadeOrRewrittenSinceTheLastOne) {
    // A process plays many games: what one game's search found (and did not find), and what it
    // read of each archive, must not hide from the next game an archive that changed meanwhile.
    Pack("grp_t.dat", {{"a.png", BytesOf("first")}}, Options());
    EXPECT_EQ(ReadByPath(&system_, "grp_t/a.png"), "first");
    ArchiveCloseAll(&system_);
    Pack("grp_t.dat", {{"a.png", BytesOf("second, longer")}}, Options());
    EXPECT_EQ(ReadByPath(&system_, "grp_t/a.png"), "second, longer");
    // The folder above had no archive for the last game; now it has, and it comes first.
    Pack("../game.dat", {{"grp_t/a.png", BytesOf("outer")}}, Options());
    ArchiveCloseAll(&system_);
    EXPECT_EQ(ReadByPath(&system_, "grp_t/a.png"), "outer");
}

TEST_F(LookupTest, FilesThatAreNotArchivesAreSkipped) {
    WriteText("grp_t.dat", "not an archive at all");
    WriteText("grp_t/a.png", "plain");
    EXPECT_EQ(ReadByPath(&system_, "grp_t/a.png"), "plain");
    EXPECT_TRUE(system_.archives.empty());
}

class PlatformArchiveTest : public LookupTest {
   protected:
    void SetUp() override {
        LookupTest::SetUp();
        plat::SelectBackend(plat::Backend::Headless);
        ASSERT_EQ(plat::InitPlatform(), 0);
        plat::EnableArchives(1);
        plat::SetArchiveExtension("dat");
        plat::SetArchiveKey("Zq7rTm4K");
    }
    void TearDown() override {
        plat::EndPlatform();
        plat::EnableArchives(0);
        LookupTest::TearDown();
    }
};

TEST_F(PlatformArchiveTest, EveryAssetOpenGoesThroughTheArchives) {
    std::ifstream png(std::string(ZQ_TEST_DATA_DIR) + "/png/rgb.png", std::ios::binary);
    const std::vector<uint8_t> pngBytes((std::istreambuf_iterator<char>(png)),
                                        std::istreambuf_iterator<char>());
    ASSERT_FALSE(pngBytes.empty());
    std::vector<uint8_t> text(5000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("stage "[i % 6]);
    Pack("grp_t.dat", {{"pic.png", pngBytes}, {"map.bin", text}}, Options());

    EXPECT_EQ(plat::FileSize("grp_t/map.bin"), 5000);
    const int handle = plat::OpenFile("grp_t\\MAP.bin", 0);
    ASSERT_GT(handle, 0);
    std::vector<uint8_t> read(6000);
    EXPECT_EQ(plat::ReadFile(read.data(), 7, handle), 7);
    EXPECT_EQ(plat::ReadFile(read.data() + 7, 6000, handle), 4993);
    read.resize(5000);
    EXPECT_EQ(read, text);
    EXPECT_EQ(plat::CloseFile(handle), 0);
    EXPECT_GE(plat::LoadImage("grp_t/pic.png", 0), 0);

    // Confinement holds before any lookup.
    WriteText("../outside.txt", "secret");
    EXPECT_EQ(plat::FileSize("../outside.txt"), -1);
    EXPECT_EQ(plat::FileSize("grp_t/../../outside.txt"), -1);

    // Another key: the archive no longer opens and the folder is read.
    WriteText("grp_t/map.bin", "plain");
    plat::SetArchiveKey("Other123");
    EXPECT_EQ(plat::FileSize("grp_t/map.bin"), 5);
    plat::EnableArchives(0);
    plat::SetArchiveKey("Zq7rTm4K");
    EXPECT_EQ(plat::FileSize("grp_t/map.bin"), 5);
}

}  // namespace
