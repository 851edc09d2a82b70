// Assets in a process of many games: a rules-only game on a worker thread loads the game's
// pictures and animation sets as a player's game would, holding no pixel and touching nothing the
// drawing thread uses; and the bytes read once are shared, each under the folder they came from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/asset_cache.h"
#include "platform/context.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> AssetsIn(const fs::path& folder, const std::string& kind,
                                  const std::string& extension) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / kind)) {
        if (entry.path().extension() == extension) {
            paths.push_back(kind + "/" + entry.path().filename().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The assets a game loads, by kind.
struct AssetList {
    std::vector<std::string> pictures;
    std::vector<std::string> files;
    std::vector<std::string> sounds;
};

// What loading gives a game: every handle and size, cells included, every file's bytes and every
// sound's handle.
struct Loaded {
    std::vector<int> handles;  // each picture's, then its six cells'
    std::vector<int> cutResults;
    std::vector<int> sizes;  // width, height of each handle (-1, -1 for none)
    std::vector<std::string> files;
    std::vector<int> sounds;
    bool operator==(const Loaded&) const = default;
};

Loaded LoadAll(const AssetList& assets) {
    const std::vector<std::string>& pictures = assets.pictures;
    const std::vector<std::string>& files = assets.files;
    Loaded loaded;
    for (const std::string& picture : pictures) {
        loaded.handles.push_back(plat::LoadImage(picture.c_str(), 0));
        int cells[6];
        loaded.cutResults.push_back(
            plat::LoadImageCells(picture.c_str(), 6, 3, 2, 16, 16, cells, 0));
        loaded.handles.insert(loaded.handles.end(), cells, cells + 6);
    }
    for (int handle : loaded.handles) {
        int width = -1, height = -1;
        plat::ImageSize(handle, &width, &height);
        loaded.sizes.push_back(width);
        loaded.sizes.push_back(height);
    }
    for (const std::string& path : files) {
        const int file = plat::OpenFile(path.c_str(), 0);
        std::string bytes(static_cast<size_t>(std::max<int64_t>(plat::OpenFileSize(file), 0)),
                          '\0');
        bytes.resize(static_cast<size_t>(plat::ReadFile(bytes.data(), bytes.size(), file)));
        plat::CloseFile(file);
        loaded.files.push_back(bytes);
    }
    for (const std::string& sound : assets.sounds) {
        loaded.sounds.push_back(plat::LoadSound(sound.c_str(), 3, -1));
    }
    return loaded;
}

Loaded LoadInOwnContext(plat::Backend backend, const fs::path& folder, const AssetList& assets,
                        bool* holdsPixels) {
    std::unique_ptr<plat::Context> context = plat::MakeContext();
    plat::UseContext(context.get());
    plat::SelectBackend(backend);
    EXPECT_EQ(plat::InitPlatform(), 0);
    plat::SetAssetRoot(folder.string());
    const Loaded loaded = LoadAll(assets);
    *holdsPixels = false;
    for (int handle : loaded.handles) *holdsPixels |= plat::ImagePixels(handle) != nullptr;
    plat::EndPlatform();
    plat::UseContext(nullptr);
    return loaded;
}

TEST(PlatformContexts, ARulesOnlyWorkerLoadsTheGameAsAPlayerWouldWhileTheMainThreadDraws) {
    const fs::path game(ZQ_GAME_DIR);
    const std::vector<std::string> pictures = AssetsIn(game, "grp_t", ".png");
    std::vector<std::string> files = AssetsIn(game, "adt_t", ".dat");
    const std::vector<std::string> maps = AssetsIn(game, "map_t", ".fmf");
    files.insert(files.end(), maps.begin(), maps.end());
    const AssetList assets{pictures, files, AssetsIn(game, "se_t", ".wav")};
    ASSERT_GE(pictures.size(), 10u);
    ASSERT_GE(files.size(), 3u);
    ASSERT_GE(assets.sounds.size(), 3u);
    bool playerHoldsPixels = false;
    const Loaded player =
        LoadInOwnContext(plat::Backend::Headless, game, assets, &playerHoldsPixels);
    EXPECT_TRUE(playerHoldsPixels);

    // The main thread's game draws on the window's canvas all the while.
    plat::SelectBackend(plat::Backend::Headless);
    ASSERT_EQ(plat::InitPlatform(), 0);
    plat::SetAssetRoot(game.string());
    const int sprite = plat::LoadImage(pictures.front().c_str(), 0);
    plat::SetDrawableImageCreation(1);
    const int surface = plat::MakeOffscreenSurface(320, 240, 0);
    ASSERT_GE(sprite, 0);
    ASSERT_GE(surface, 0);
    std::atomic<bool> done{false};
    std::vector<Loaded> ghosts(3);
    bool ghostHoldsPixels[3] = {};
    std::thread worker([&] {
        // The first load decodes; the later ones find every picture's and sound's outcome kept.
        for (size_t i = 0; i < ghosts.size(); ++i) {
            ghosts[i] =
                LoadInOwnContext(plat::Backend::RulesOnly, game, assets, &ghostHoldsPixels[i]);
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 10) {
        plat::SetDrawTarget(surface);
        plat::ClearDrawTarget();
        plat::DrawImage(frames % 50, 10, sprite, plat::DrawTransparent);
        plat::DrawBox(0, 0, 20, 20, 0xFF102030u, plat::BoxFilled);
        plat::SetDrawTarget(plat::BackBuffer);
        plat::DrawImageStretched(0, 0, 640, 480, surface, plat::DrawOpaque);
        ++frames;
    }
    worker.join();
    // The drawing thread's images are its own: the worker's handles began at 0 beside them.
    int width = 0, height = 0;
    EXPECT_TRUE(plat::ImageSize(surface, &width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(plat::ImagePixels(surface)[5 * 320 + 5], 0xFF102030u);
    plat::EndPlatform();
    plat::SetAssetRoot("");

    for (size_t i = 0; i < ghosts.size(); ++i) {
        EXPECT_TRUE(ghosts[i] == player) << "rules-only load " << i;
        EXPECT_FALSE(ghostHoldsPixels[i]) << "rules-only load " << i;
    }
}

class PlatformAssetStore : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zq-store-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        const fs::path game(ZQ_GAME_DIR);
        for (const char* folder : {"one", "two"}) {
            fs::create_directories(dir_ / folder / "grp_t");
            fs::create_directories(dir_ / folder / "adt_t");
            fs::create_directories(dir_ / folder / "se_t");
        }
        // Two data folders whose files have the same names and different contents.
        fs::copy_file(game / "grp_t" / "gem.png", dir_ / "one" / "grp_t" / "pic.png");
        fs::copy_file(game / "grp_t" / "title.png", dir_ / "two" / "grp_t" / "pic.png");
        std::ofstream(dir_ / "one" / "adt_t" / "set.dat", std::ios::binary) << "first";
        std::ofstream(dir_ / "two" / "adt_t" / "set.dat", std::ios::binary) << "second one";
        // A picture cut short, and one that is not a picture.
        std::ifstream whole(game / "grp_t" / "title.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        std::ofstream(dir_ / "one" / "grp_t" / "cut.png", std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
        std::ofstream(dir_ / "one" / "grp_t" / "text.png", std::ios::binary) << "not a picture";
        // A sound, and one that is not a sound.
        fs::copy_file(game / "se_t" / "goal.wav", dir_ / "one" / "se_t" / "a.wav");
        std::ofstream(dir_ / "one" / "se_t" / "text.wav", std::ios::binary) << "not a sound";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // What a game with its data in `folder` is given: each picture's handle and size (its
    // cells' too), and a file's bytes.
    Loaded Seen(plat::Backend backend, const std::string& folder) {
        bool holdsPixels = false;
        return LoadInOwnContext(
            backend, dir_ / folder,
            {{"grp_t/pic.png", "grp_t/cut.png", "grp_t/text.png", "grp_t/none.png"},
             {"adt_t/set.dat"},
             {"se_t/a.wav", "se_t/text.wav", "se_t/none.wav"}},
            &holdsPixels);
    }

    fs::path dir_;
};

TEST_F(PlatformAssetStore, EachDataFolderIsReadAsItIsAndRulesOnlyFailsAsAFullLoad) {
    for (int round = 0; round < 2; ++round) {
        for (const char* folder : {"one", "two"}) {
            const Loaded full = Seen(plat::Backend::Headless, folder);
            EXPECT_TRUE(Seen(plat::Backend::RulesOnly, folder) == full) << folder;
            EXPECT_EQ(full.files.front(), folder == std::string("one") ? "first" : "second one");
        }
    }
    const Loaded one = Seen(plat::Backend::RulesOnly, "one");
    const Loaded two = Seen(plat::Backend::RulesOnly, "two");
    EXPECT_NE(one.sizes, two.sizes);
    // Only the whole picture loads: the cut one, the text and the missing one fail, cells too.
    const std::vector<int> expectedCuts = {0, -1, -1, -1};
    EXPECT_EQ(one.cutResults, expectedCuts);
    for (size_t picture = 0; picture < 4; ++picture) {
        EXPECT_EQ(one.handles[picture * 7] >= 0, picture == 0) << picture;
    }
    // Only the sound loads; the other folder has none.
    const std::vector<int> expectedSounds = {0, -1, -1};
    EXPECT_EQ(one.sounds, expectedSounds);
    EXPECT_EQ(two.sounds, std::vector<int>(3, -1));
}

TEST_F(PlatformAssetStore, BytesReadOnceAreSharedAndAFileChangedOnDiskIsReadAnew) {
    const Loaded before = Seen(plat::Backend::Headless, "one");
    const int64_t kept = plat::detail::KeptAssetBytes();
    EXPECT_GT(kept, 0);
    EXPECT_TRUE(Seen(plat::Backend::RulesOnly, "one") == before);
    EXPECT_EQ(plat::detail::KeptAssetBytes(), kept) << "the second game read the bytes again";
    std::ofstream(dir_ / "one" / "adt_t" / "set.dat", std::ios::binary) << "changed, longer";
    EXPECT_EQ(Seen(plat::Backend::Headless, "one").files.front(), "changed, longer");
    // What a rules-only game learnt of a sound is not taken for a sound file that changed since.
    std::ofstream(dir_ / "one" / "se_t" / "a.wav", std::ios::binary) << "no longer a sound";
    EXPECT_EQ(Seen(plat::Backend::RulesOnly, "one").sounds.front(), -1);
}

}  // namespace
