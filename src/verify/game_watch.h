// What a run is, told from the game as it stands after each pass: one game, from the title's
// GAME START to game over, the ending, F2's return to the title, or the end of the play.
//
// Its score is the score the game itself records for that game: the high score of its save,
// which the game banks at every stage clear (points of a stage that was not cleared are never
// banked). Played from an empty save, that is what data.dat holds once the game has ended. Its
// stage is the furthest stage it reached.
#pragma once

#include <cstdint>

namespace verify {

enum class GamePhase { NotStarted, Playing, Ended };

struct GameWatch {
    GamePhase phase = GamePhase::NotStarted;
    int64_t score = 0;
    int32_t furthestStage = 0;
    int64_t passes = 0;  // passes of the main loop from the start of the play to the game's end
};

// After every pass of the main loop. The save must have started empty.
void GameWatchAfterPass(GameWatch* watch);
// When the play stops for any other reason (the replay's end, Escape, the title's GAME END): a
// game still going ends here, as it stands.
void GameWatchPlayStopped(GameWatch* watch);

}  // namespace verify
