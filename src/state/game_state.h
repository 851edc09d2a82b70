// GameState: the game-wide variables that the scenes, the stage world and the actors share.
// Plain static storage, zero at program start, with no behaviour of its own; every module reads
// and writes its fields directly. Killing a task held here always means TaskKill and then setting
// the field to null.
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

struct GameState {
    // Progress and rules.
    int32_t stage;             // 1..15
    int32_t score;             // capped at 99999990
    int32_t lives;             // -1: none left
    int32_t clearCombo;        // stage clears in a row without losing a life
    int32_t stageTime;         // time units left (one unit = 30 frames)
    int32_t timeTick;          // frames towards the next time unit, 0..29
    int32_t collectiblesLeft;  // the goal opens at 0
    int32_t pickaxes;
    int32_t paused;

    // The running stage.
    StageMap* map;
    int32_t chipWidth;
    int32_t chipHeight;
    Task* player;
    HitBox* playerBox;
    Task* goal;
    ActorList* enemies;
    ActorList* collectibles;
    ActorList* bonusItems;
    Task* hud;
    int32_t cameraX;
    int32_t cameraY;

    // Scene and input.
    Task* transition;  // at most one exists
    uint32_t buttonMasks[ButtonMaskCount];
    uint32_t inputHeld;
    uint32_t inputPressed;

    // Assets, loaded once by the boot frame.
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

extern GameState game;
