/*
 * Defines the single GameState object that the header declares extern.
 */
#include "flow/game_state.h"

GameState game;
