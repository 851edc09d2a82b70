// How an installation of the game is laid out on this system.
#pragma once

namespace outside {

// True when a release is one folder, the program beside its data, so the program's own folder
// is the installation (the player's progress then goes to their own folder).
bool DataBesideProgram();

}  // namespace outside
