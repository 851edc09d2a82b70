// Internal to the web back end: the functions of the page's JavaScript libraries
// (src/platform/web/*.js, linked with --js-library). Strings are UTF-8, pointers are into the
// module's memory.
#pragma once

#include <cstdint>

extern "C" {

// web_canvas.js: shows width x height RGBA pixels on the page's canvas; clears it for nullptr.
void zqCanvasPresent(const uint8_t* rgba, int width, int height);

// web_input.js
// The page stops keeping these keys to itself (scrolling, browser shortcuts) for the game's sake.
void zqInputWatchKey(const char* code);
// Non-zero while the key is down, or when it went down since the last zqInputSampleTaken().
int zqInputKeyHeld(const char* code);
// Keys held by the page's touch controls count as held too (Module.zqTouchKey(code, down)).
// Forgets the keys that went down and up again before the sample just taken.
void zqInputSampleTaken();
// Fills out[7] (up, down, left, right, south, left stick x, y as -32768..32767) from the first
// game controller; 0 when there is none.
int zqInputReadGamepad(int32_t* out);

// web_audio.js: a sound fetched from url in the background; its id at once.
int zqAudioLoad(const char* url, int voices);
void zqAudioPlay(int id, int loop);
void zqAudioStop(int id);
void zqAudioReleaseAll();
// Non-zero while passes are skipped over unseen: what sounds stops and nothing new starts.
void zqAudioSilence(int skipping);
// Non-zero while passes are played ahead of a watched run's viewer: they neither start nor stop
// a sound (the viewer's own go on).
void zqAudioUnheard(int unheard);

// web_files.js: copies the plain files kept in the browser's storage (data.dat) there when they
// have been rewritten since the last call.
void zqFilesPersistChanged();

// web_page.js
// Non-zero when the page asked for the virtual 16 ms clock (its test hook).
int zqPageVirtualClock();
// Passes run per display frame under the virtual clock (at least 1).
int zqPagePassesPerFrame();
// The pad bits the game has just sampled (for the page's test hook).
void zqPageInputSampled(int pad);
// The browser drives the passes from now on.
void zqPageLoopStarted();
// The run has ended (teardown done); the page says so and offers to start again, with the last
// message the program wrote if there is one.
void zqPageRunEnded();
}
