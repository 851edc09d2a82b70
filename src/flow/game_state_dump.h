// Adds every GameState field to the state dump, by its name.
#pragma once

void GameStateDumpInstall();
