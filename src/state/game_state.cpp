/*
 * Each thread starts on the process-wide game state until UseGameState swaps it.
 */
#include "state/game_state.h"

namespace {

GameState processGame;

}  // namespace

thread_local constinit GameState* currentGame = &processGame;

void UseGameState(GameState* state) {
    currentGame = state != nullptr ? state : &processGame;
}
