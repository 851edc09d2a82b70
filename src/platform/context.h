// A platform context: everything of the platform that one game changes as it runs, in one record,
// so that many games can live in one process (the score server's workers, a verification of many
// runs in threads, a rules-only run beside the player's own).
//
// Every operation of platform.h works on the calling thread's current context. A thread starts on
// the process's default context, which draws on the window's canvas, so a program that never
// calls UseContext runs as it always did. A context made by the code above (MakeContext, or
// std::make_unique<plat::Context>()) has a canvas of its own: its images, handles and draw state
// are its own, numbered from 0 as in a lone run. Any number of contexts may run at once, each on
// one thread at a time; a context is bit for bit the game it would be alone.
//
// What stays process-wide, and why that is safe from any thread:
//  - the window's canvas belongs to the default context (the one window, on the thread that
//    draws it); another context never writes to it;
//  - the read-only cache of asset bytes (asset_cache.h) and of pictures' decode outcomes
//    (image_load.cpp), each behind its own mutex and used only when an asset is opened;
//  - the working directory, read only to resolve a context whose data folder is "" (below);
//  - the draw recorder (compositor/draw_record.h), installed only by tools on their one thread.
//
// The data folder: each context has its own (SetAssetRoot while it is current), "" until set,
// which reads assets under the working directory as it is at each open. Nothing in the platform
// changes the working directory. A new context starts as the process did: no back end, archives
// off, the default key and extension, the generator seeded 1, sound logging on.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/replay.h"
#include "compositor/compositor.h"
#include "platform/backend.h"
#include "platform/pass_view.h"
#include "platform/platform.h"

namespace plat {

namespace detail {

// The input front (input.cpp).
struct InputState {
    InputSnapshot current;    // this pass's snapshot
    Backend* live = nullptr;  // the back end of the live input, from InputStart to InputEnd
    bool playing = false;     // input comes from `playback`
    std::shared_ptr<const Replay> playback;  // shared with saved play states, never changed
    size_t playbackStep = 0;
    uint32_t playbackUsed = 0;  // passes used of the current step
    bool recording = false;
    Replay recorded;
};

// An open asset file; handle h is openFiles[h - 1].
struct OpenAssetFile {
    std::unique_ptr<AssetFile> file;
    std::string shownName;  // how messages name it: the member of its archive, or the path
};

// The asset files (files.cpp, game_folders.cpp).
struct FileState {
    std::vector<OpenAssetFile> openFiles;
    bool archivesEnabled = false;
    ArchiveSystem archives;
    // What went wrong with the last asset that did not open, beyond being missing.
    AssetOpenProblem lastProblem;
    // The data folder with a trailing '/', or "" for the working directory.
    std::string assetRoot;
};

// The sound front (sound.cpp).
struct SoundSlot {
    int deviceId = -1;  // -1: no device, the sound is silent
};
struct SoundState {
    std::vector<SoundSlot> sounds;
    // The file bytes of every sound loaded, counted with or without a device so that a headless
    // run refuses the same sounds a player's would.
    int64_t bytesHeld = 0;
    std::vector<SoundEvent> events;
    bool logging = true;
    Backend* backend = nullptr;  // whose sound device plays, from SoundsStart to SoundsEnd
    int64_t passNumber = 0;      // the pass of the main loop that stamps events (1 = the first)
    bool heard = true;           // plays and stops reach the device (platform.h: SetSoundsHeard)
};

// Makes the process's default context, which draws on the window's canvas.
struct WindowCanvasTag {};

}  // namespace detail

struct Context {
    // A context with a canvas of its own.
    Context();
    explicit Context(detail::WindowCanvasTag);
    // The back end, files and sounds still held are let go. A context must not be in use by any
    // thread when it is destroyed; the destroying thread, if it was using it, returns to the
    // default context.
    ~Context();
    // Handles, the back end and the canvas point into the record: it never moves.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Context(Context&&) = delete;
    Context& operator=(Context&&) = delete;

    Backend selectedBackend = Backend::Sdl;
    detail::WindowConfig windowConfig;
    std::unique_ptr<detail::Backend> active;  // from InitPlatform to EndPlatform
    std::mt19937 generator{1};
    detail::InputState input;
    detail::FileState files;
    detail::SoundState sound;
    // How the passes meet the viewer (platform.h: SetPassView); a watched run changes it.
    PassView passView = PassView::Paced;
    // nullptr for the default context, which draws on the window's canvas.
    std::unique_ptr<detail::Canvas> canvas;
};

// A new context with a canvas of its own (the same as std::make_unique<Context>()).
std::unique_ptr<Context> MakeContext();
// The calling thread's context: the one last given to UseContext, or the default.
Context& CurrentContext();
// Later platform calls on this thread work on `context`; nullptr: the process's default context.
// Cheap (two pointer stores), so one thread may switch between a windowed game and a rules-only
// run beside it every pass.
void UseContext(Context* context);

}  // namespace plat
