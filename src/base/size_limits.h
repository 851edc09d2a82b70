// The ceilings on everything the game reads from outside, in one place. Every file is measured
// before it is read and refused like a damaged one when it is over its ceiling, so no file, however
// large or sparse, can make the game ask for more memory than these allow. Each ceiling leaves
// wide room above the game's own data (named beside it).
#pragma once

#include <cstdint>

namespace plat {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

// A picture file (the game's largest is under 40 KiB).
constexpr int64_t MaxImageFileBytes = 16 * MiB;
// A sound file (the game's largest, the stage music, is under 9 MiB).
constexpr int64_t MaxSoundFileBytes = 32 * MiB;
// A stage map (the game's are under 8 KiB; a 4096x4096 map of one layer is 16 MiB).
constexpr int64_t MaxMapFileBytes = 64 * MiB;
// An animation set (the game's are under 4 KiB).
constexpr int64_t MaxAnimSetFileBytes = 16 * MiB;
// A replay the game reads from a file (a full play-through is under 64 KiB; a player's own
// replay may be edited or padded, and the game reads it all the same).
constexpr int64_t MaxReplayFileBytes = 64 * MiB;
// A replay the score server takes (POST /api/runs): sixteen full play-throughs. Lower than the
// game's ceiling because the server keeps every run it takes and plays it for anyone who sends
// it; a larger run is refused with 413 before its body is read.
constexpr int64_t MaxSubmittedReplayBytes = 1 * MiB;
// The settings for sending runs, settings.txt beside data.dat (a name and an address: under 1 KiB).
constexpr int64_t MaxSendSettingsFileBytes = 16 * KiB;
// An answer of the score server (a run's record or the day's seed: under 1 KiB; a run's replay
// fetched to race it: up to the server's ceiling on what it takes).
constexpr int64_t MaxServerAnswerBytes = 1 * MiB;
static_assert(MaxServerAnswerBytes >= MaxSubmittedReplayBytes,
              "every run the server keeps can be fetched back from it");
// The player's controller mappings, gamecontrollerdb.txt (the largest shared collection of such
// lines is about 600 KiB), and the lines of it that are read: SDL's parse of them slows with the
// square of their count, and this many keep the start-up well under a second.
constexpr int64_t MaxControllerMappingsFileBytes = 1 * MiB;
constexpr int MaxControllerMappingLines = 2000;

// A decoded picture's width and height (the game's largest is 512x512).
constexpr int MaxLoadedImageSide = 4096;
// All the pixels of every image held at once, loaded or made, four bytes each: 96 MiB. The
// game's own images hold under 2 million.
constexpr int64_t MaxHeldImagePixels = 24 * MiB;
// All the sound files held at once (the game's own come to 12 MiB).
constexpr int64_t MaxHeldSoundBytes = 64 * MiB;
// The assets' bytes a process keeps to share between the games it plays (platform/asset_cache.h):
// every picture, map and animation set of the game comes to under 1 MiB; sounds are never kept.
constexpr int64_t MaxKeptAssetBytes = 32 * MiB;
// The pictures whose decode outcome a process keeps for its rules-only games (the game has under
// 100).
constexpr int64_t MaxKeptPictureOutcomes = 65536;
// The sound files whose look (size, and whether it is a WAV) a process keeps for its rules-only
// games (the game has 11).
constexpr int64_t MaxKeptSoundOutcomes = 65536;

}  // namespace plat
