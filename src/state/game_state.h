// GameState: the game-wide variables that the scenes, the stage world and the actors share.
// Plain static storage, zero at program start, with no behaviour of its own. Every module may
// read any field; each field names the files that write it, and no other file does. The scene
// controller is flow/scene_controller.cpp (boot, GameReset, StageReset, teardown). Killing a task
// held here always means TaskKill and then setting the field to null.
#pragma once

#include <cstdint>

#include "state/glyph_sheet.h"

struct Task;
struct AnimSet;
struct StageMap;
struct ActorList;
struct HitBox;

// The eleven sounds, by their index in GameState::sounds.
enum SoundId : int32_t {
    SoundMusic = 0,        // "se_t/main.wav", the stage music, looped
    SoundStageClear = 1,   // "se_t/sclr.wav"
    SoundGameClear = 2,    // "se_t/gclr.wav"
    SoundCollectible = 3,  // "se_t/se01.wav"
    SoundMiss = 4,         // "se_t/se02.wav"
    SoundGoalOpen = 5,     // "se_t/se03.wav"
    SoundSpare = 6,        // "se_t/se04.wav", loaded and never played
    SoundGoal = 7,         // "se_t/goal.wav"
    SoundPickaxe = 8,      // "se_t/se05.wav"
    SoundBlockBreak = 9,   // "se_t/se06.wav"
    SoundTreasure = 10,    // "se_t/se07.wav"
    SoundCount = 11,
};

constexpr int AnimSetCount = 8;
constexpr int ButtonMaskCount = 16;

// The logical buttons, by their index in GameState::buttonMasks; indices 5 to 15 are the single
// pad bits 0x20 to 0x8000, which nothing in the game reads.
enum LogicalButton : int {
    ButtonUp = 0,
    ButtonDown = 1,
    ButtonLeft = 2,
    ButtonRight = 3,
    Button1 = 4,
};

// GameState::paused. The field stays a 32-bit number, as the state dump and digest show it.
enum PauseState : int32_t {
    NotPaused = 0,
    Paused = 1,
};

struct GameState {
    // Progress and rules.
    int32_t stage;  // 1..15. Scene controller (GameReset), stage_clear.cpp (next stage)
    // Capped at 99999990. Scene controller and game_over_ending.cpp (back to 0), player.cpp
    // (pickups), stage_clear.cpp (time bonus), hud.cpp (the cap)
    int32_t score;
    // -1: none left. Scene controller (GameReset), stage_intro_play.cpp (a life lost),
    // stage_clear.cpp (a life won), game_over_ending.cpp (continue)
    int32_t lives;
    // Stage clears in a row without losing a life. stage_clear.cpp, stage_intro_play.cpp (a life
    // lost), game_over_ending.cpp (continue)
    int32_t clearCombo;
    // Time units left (one unit = 30 frames). Scene controller (GameReset, StageReset),
    // stage_intro_play.cpp (the clock)
    int32_t stageTime;
    int32_t timeTick;          // frames towards the next unit, 0..29. Same writers as stageTime
    int32_t collectiblesLeft;  // the goal opens at 0. stage_spawn.cpp (count), player.cpp (pickup)
    int32_t pickaxes;          // Scene controller (GameReset, StageReset), player.cpp
    PauseState paused;         // Scene controller (GameReset), stage_intro_play.cpp (button 1)

    // The running stage.
    // stage_load.cpp (StageLoad), scene controller (teardown). The tile bytes inside are changed
    // by stage_spawn.cpp (marks become floor) and player.cpp (a broken block).
    StageMap* map;
    int32_t chipWidth;   // stage_load.cpp
    int32_t chipHeight;  // stage_load.cpp
    // The stage's actors and their lists: stage_spawn.cpp makes them, the scene controller
    // removes them (and makes and frees the three lists). player.cpp and the actors only take
    // single actors out of a list.
    Task* player;
    HitBox* playerBox;
    Task* goal;
    ActorList* enemies;
    ActorList* collectibles;
    ActorList* bonusItems;
    Task* hud;        // hud.cpp makes it; the scene controller and stage_clear.cpp remove it
    int32_t cameraX;  // camera.cpp
    int32_t cameraY;  // camera.cpp

    // Scene and input.
    Task* transition;  // at most one exists. transition.cpp; the scene controller at boot
    uint32_t buttonMasks[ButtonMaskCount];  // by LogicalButton. Scene controller (GameReset)
    uint32_t inputHeld;     // stage_scenes_common.h (TakeInput, the scenes' one input sample)
    uint32_t inputPressed;  // stage_scenes_common.h (TakeInput)

    // Assets, loaded once by the boot frame: the scene controller (SceneBoot), except the
    // animation sets (anim_set.cpp) and the glyph sheets (glyph_text.cpp, before the first frame).
    int32_t sounds[SoundCount];
    AnimSet* animSets;  // AnimSetCount sets
    int32_t titleImage;
    int32_t endImage;
    int32_t iconsImage;
    int32_t glowImage;
    GlyphSheet textGlyphs;
    GlyphSheet textGlyphsHighlight;
    DigitSheet digitGlyphs;
};

// The running session's game state. Each session (flow/session.h) holds its own and makes it the
// current one on its thread; a program that makes no session plays in the process's own.
extern thread_local constinit GameState* currentGame;
inline GameState& Game() {
    return *currentGame;
}
// Makes `state` the game state of this thread's procedures; nullptr: the process's own.
void UseGameState(GameState* state);
