// What a run is, told from the game as it stands after each pass: the games of a session, each
// from the title's GAME START to game over, the ending, F2's return to the title, or the end of the
// play. A session may hold many games; the watch numbers them from 1.
//
// A game's score is the score the game itself banks for it: its score at each stage clear (points
// of a stage that was not cleared are never banked). Played from an empty save, that is the high
// score data.dat holds once the game has ended; it never includes a high score the save brought
// from earlier games. Its stage is the furthest stage it reached.
#pragma once

#include <cstdint>

namespace verify {

enum class GamePhase { NotStarted, Playing, Ended };

struct GameWatch {
    GamePhase phase = GamePhase::NotStarted;  // of the current game (the last one once it ended)
    int game = 0;                             // its number in the session; 0 before the first
    int64_t score = 0;
    int32_t furthestStage = 0;
    int64_t passes = 0;  // passes of the main loop from the start of the session to the game's end
};

// After every pass of the main loop. After a game has ended, the title starts the wait for the
// next one.
void GameWatchAfterPass(GameWatch* watch);
// When the play stops for any other reason (the replay's end, Escape, the title's GAME END): a
// game still going ends here, as it stands.
void GameWatchPlayStopped(GameWatch* watch);

}  // namespace verify
