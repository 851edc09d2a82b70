/*
 * A gtest fixture that starts a headless game session in a scratch folder and boots it as at
 * program start. A test then writes a map from text rows or tile bytes and runs frames with a held
 * pad value. It reads back the player, tiles and the sounds played since the map was loaded. SetUp
 * makes the scratch folder the working directory, so the game finds the linked assets and the
 * test's maps by relative path. TearDown restores that directory before removing the folder.
 */
#include "support/stage_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/replay.h"
#include "core/frame_loop.h"
#include "flow/glyph_text.h"
#include "flow/scene.h"
#include "flow/session.h"
#include "flow/stage_scenes.h"
#include "platform/platform.h"
#include "play_folder.h"
#include "state/game_state.h"
#include "world/stage_map.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Each character of a row given to Load becomes this tile byte; any character not listed fails the
// test.
const std::map<char, uint8_t> legend = {
    {'#', 1},   {'%', 2},   {'.', 3},   {' ', 0},   {'^', 6},   {'~', 7},   {'B', 66},
    {'P', 68},  {'G', 64},  {'*', 50},  {'k', 67},  {'t', 54},  {'T', 55},  {'1', 98},
    {'2', 114}, {'3', 148}, {'4', 149}, {'5', 150}, {'6', 151}, {'7', 164},
};

// The pool's root task does nothing; all the work is in the scene task.
void RootIdle(Task*) {}

// Builds the map file as four little-endian 32-bit words (a tag, the tile count, the width and the
// height), then four fixed bytes, then one byte per tile row by row.
std::string MapFile(int width, int height, const std::vector<uint8_t>& tiles) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        // Least significant byte first.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    u32(0x504D515A);
    u32(static_cast<uint32_t>(tiles.size()));
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    out += std::string("\x20\x20\x01\x08", 4);
    out.append(reinterpret_cast<const char*>(tiles.data()), tiles.size());
    return out;
}

}  // namespace

void StageFixture::SetUp() {
    // Kept so TearDown can return to it.
    previousDir_ = fs::current_path().string();
    folder_ = playfolder::MakeScratchFolder("stage");
    ASSERT_FALSE(folder_.empty()) << "cannot make a scratch folder";
    // The built pictures, sounds and animation sets; the maps are the test's own.
    ASSERT_TRUE(playfolder::LinkEntries(ZQ_GAME_DIR, folder_, {"grp_t", "se_t", "adt_t"}));
    // The maps folder is a real, empty one: LoadTiles writes each stage's map into it.
    fs::create_directory(fs::path(folder_) / "map_t");
    fs::current_path(folder_);

    SessionStart start;
    start.backend = plat::Backend::Headless;
    start.save = SaveKeeping::File;  // the tests read what a stage clear saves
    start.soundLog = true;           // and the sounds played
    session_ = NewSession(start);
    UseSession(session_.get());
    ASSERT_EQ(plat::InitPlatform(), 0);
    plat::SetTransparentColour(0, 128, 128);
    // Image creation is switched on only while the offscreen surface is made.
    plat::SetDrawableImageCreation(1);
    Loop().surface = plat::MakeOffscreenSurface(320, 240, 0);
    plat::SetDrawableImageCreation(0);
    LoadGlyphSheets();
    TaskPoolInit(RootIdle);
    // The scene task starts with the boot procedure, which is called once directly below, so
    // assets are loaded before any test step runs.
    Loop().sceneTask = TaskCreate(SceneBoot, TaskPriority::Scene);
    // The boot frame loads every asset and resets the game, as at program start.
    SceneBoot(Loop().sceneTask);
}

void StageFixture::TearDown() {
    // The game and the platform end before the session they use is freed, and the working
    // directory is restored before its folder is removed.
    GameTeardown();
    plat::EndPlatform();
    session_.reset();
    fs::current_path(previousDir_);
    playfolder::RemoveFolder(folder_);
}

void StageFixture::LoadTiles(int width, int height, const std::vector<uint8_t>& tiles, int stage) {
    std::ofstream(StagePath(stage), std::ios::binary) << MapFile(width, height, tiles);
    Game().stage = stage;
    // Taken before the stage reset, so SoundsPlayed counts only sounds from this load on.
    soundEventsBefore_ = plat::SoundEvents().size();
    ASSERT_TRUE(StageReset(StageResetKind::StartAfresh)) << "the stage was refused";
    // Play begins from a record the stage intro cleared.
    SceneRecordClear(Loop().sceneTask);
    // From here each TaskRingRun advances play rather than the intro.
    Loop().sceneTask->proc = PlayRun;
}

void StageFixture::Load(const std::vector<std::string>& rows, int stage) {
    ASSERT_FALSE(rows.empty());
    // The first row sets the width; every later row must match it, and rows run top to bottom.
    const int width = static_cast<int>(rows[0].size());
    std::vector<uint8_t> tiles;
    for (const std::string& row : rows) {
        ASSERT_EQ(static_cast<int>(row.size()), width) << row;
        for (char c : row) {
            auto it = legend.find(c);
            ASSERT_NE(it, legend.end()) << "no tile for '" << c << "'";
            tiles.push_back(it->second);
        }
    }
    LoadTiles(width, static_cast<int>(rows.size()), tiles, stage);
}

void StageFixture::Frames(int count, uint32_t pad) {
    plat::Replay replay;
    // A single step holds `pad` for all `count` frames; for example, Frames(30, pad) feeds the
    // same pad value thirty times.
    replay.steps.push_back({static_cast<uint32_t>(count), pad, false, false});
    plat::PlayReplay(replay);
    for (int i = 0; i < count; ++i) {
        // Each frame pumps input, clears the offscreen surface, runs every task on the ring once,
        // and then counts the frame.
        plat::PumpMessages();
        plat::SetDrawTarget(Loop().surface);
        plat::ClearDrawTarget();
        TaskRingRun();
        ++frame_;
    }
}

PlayerRecord* StageFixture::Player() {
    return PlayerOf(Game().player);
}

uint8_t StageFixture::TileAt(int column, int row) {
    // With no map loaded every tile reads as 0.
    return Game().map ? ::TileAt(*Game().map, column, row) : 0;
}

std::vector<StageFixture::Played> StageFixture::SoundsPlayed() const {
    std::vector<Played> out;
    const auto& events = plat::SoundEvents();
    for (size_t i = soundEventsBefore_; i < events.size(); ++i) {
        // Only play events count; the others are skipped.
        if (!events[i].play) continue;
        for (int id = 0; id < SoundCount; ++id) {
            // The event's sound is matched back to an id by scanning; a sound held by several ids
            // is recorded once for each.
            if (Game().sounds[id] == events[i].sound) out.push_back({events[i].frame, id});
        }
    }
    return out;
}

}  // namespace testsupport
