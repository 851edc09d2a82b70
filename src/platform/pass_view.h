// What a watched run asks of the platform (zq --watch): the viewer keeps the pace and decides
// which passes are seen, while the game's passes stay what they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// How the passes that follow meet the viewer.
enum class PassView {
    Paced,    // drawn and shown, each pass waiting for the rest of its 16 ms: every game's own
    Unpaced,  // drawn and shown, no wait: the caller keeps the pace (a watched run's frames)
    Unseen,   // nothing drawn or shown and no wait: the rules alone (fast play, seeks, play ahead)
};
void SetPassView(PassView view);
// Window and device messages between passes (a paused run, a display frame of a watched one), as
// PumpMessages handles them but without taking a pass's input. Negative once the window has
// been asked to close (and from then on, here and in PumpMessages).
int PumpWindowMessages();
// Waits as WaitUntilElapsed does whatever the pass view: the display frames of a watched run.
void HoldDisplayFrame(int32_t since, int32_t ms);
// The keys pressed in the window since the last call (scancodes, input_map.h), oldest first. At
// most MaxKeysPressedKept wait between calls; older presses are dropped.
constexpr size_t MaxKeysPressedKept = 64;
std::vector<int> TakeKeysPressed();
// The window's caption from now on (a watched run shows where it is).
void RetitleWindow(const std::string& utf8Caption);
// Whether the sounds the passes that follow play reach the sound device (the log keeps them
// either way): played out of sight, a run is heard only where the viewer is.
void SetSoundsHeard(bool heard);
// Stops every sound on the device: a seek takes the viewer elsewhere.
void SilenceSounds();

}  // namespace plat
