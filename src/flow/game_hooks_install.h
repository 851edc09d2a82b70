// Connects the game to the frame loop.
#pragma once

void InstallGameHooks();
