// The player's kept runs: each live game is written to runs/ beside data.dat, and --list-runs
// reads them back by judging each as the score board does.
#pragma once

#include <string>

namespace verify {

// Live play: after every pass. Every game of the session is kept when it ends (game over, the
// ending, F2); a game still going when the program ends is kept by KeepLiveRunAtEnd. The K-th
// game's run is the session's input from its start through that game's end, marked `game K`, so
// --play reproduces it pass for pass and the verifier judges that game.
void KeepLiveRunAfterPass(const std::string& saveDataFile);
void KeepLiveRunAtEnd(const std::string& saveDataFile);

// The runs kept from now on note the run they raced beside (a comment line, `# raced NAME`,
// which the replay reader skips): a player can tell a race from a game alone.
void NoteKeptRunsRaced(const std::string& ghostName);

// Told of each run kept, with its file and its text (the page hands them to the player).
using RunKeptListener = void (*)(const std::string& path, const std::string& text);
void SetRunKeptListener(RunKeptListener listener);

// The kept runs beside saveDataFile, newest first, one line each: file, date, score, stage and
// play time (or why the run was refused). Each run is judged in a game session of its own, on
// `jobs` threads at once (JudgeReplayFiles).
std::string KeptRunsListing(const std::string& saveDataFile, const std::string& dataFolder,
                            int jobs);

}  // namespace verify
