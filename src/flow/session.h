// A game session: everything one run of the game changes, as one record, so that any number of
// games live in one process: the score server's workers each verify in their own, a ghost plays
// beside the player's game, the page keeps snapshots to seek in. The procedures of the game keep
// their plain signatures and reach the session running on their thread through per-thread
// pointers (Game(), Loop(), TaskPool(), Input(), Hooks(), SaveInUse() and the platform's current
// context); UseSession switches them all at once. A thread runs one session at a time; a session
// may be switched to on another thread between passes, never on two at once.
//
// NewSession is the one start every program uses: the desktop, node and page programs, the
// verifier, the server, the bot, the bench and the tests. It makes a fresh session from what a
// start needs; the caller makes it current (UseSession, SessionScope) and runs its passes with the
// frame loop (ProgramStart, ProgramPass, ProgramEnd, or RunProgram).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/replay.h"
#include "core/core_session.h"
#include "flow/scene_choices.h"
#include "host/host_session.h"
#include "platform/context.h"
#include "platform/platform.h"
#include "state/game_state.h"

// Where a session's save lives.
enum class SaveKeeping {
    File,    // data.dat: read at start-up, written at every stage clear (a player's own game)
    Memory,  // in memory only, empty or from `startingSave`; no file is read or written
};

// The furthest stage and high score a save starts with (a kept run names its session's).
struct StartingSave {
    int32_t furthestStage = 0;
    int32_t hiscore = 0;
};

struct SessionStart {
    uint32_t seed = 1;  // the run's chance
    // Where a session with a platform of its own reads the game's data ("" : the working
    // directory); one in the window reads where LocateGameFiles pointed the process.
    std::string dataFolder;
    int32_t stage = 1;  // the stage every new game begins at
    plat::Backend backend = plat::Backend::RulesOnly;
    SaveKeeping save = SaveKeeping::Memory;
    std::optional<StartingSave> startingSave;  // with SaveKeeping::Memory
    SettingsChoice settings{};                 // the display settings the command line chose
    const plat::Replay* replay = nullptr;      // the input is this replay's (copied), else live
    bool recording = false;                    // the input is recorded (plat::RecordedReplay)
    bool soundLog = false;                     // the sounds played are logged (the state dump)
};

struct Session {
    // Its platform: back end, chance, input, files, sounds and a canvas of its own. The program's
    // one window is drawn by the process's default context, so a session that plays in the window
    // (the desktop's and the page's own game) is made with none and uses that one.
    std::unique_ptr<plat::Context> platform;
    HostSession host;
    CoreSession core;
    GameState game{};
    SceneChoices scenes;
    // The session's place in memory is part of it: its tasks link to each other by address.
    Session() = default;
    // A session current on this thread as it goes leaves the thread on the process's own.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// A fresh session made from `start`. The thread's current session is as it was.
std::unique_ptr<Session> NewSession(const SessionStart& start);

// Makes `session` the one this thread's procedures use; nullptr: the process's own.
void UseSession(Session* session);

// The session this thread uses while the scope lasts, and the one before it again afterwards
// (a ghost's pass inside the player's, a verification inside a test).
class SessionScope {
   public:
    explicit SessionScope(Session& session);
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

   private:
    plat::Context* platform_;
    HostSession* host_;
    CoreSession* core_;
    GameState* game_;
    SceneChoices* scenes_;
};

// The session's game ended and what it loaded released, if it is still running (a run given up
// part-way: a verification refused at its pass limit, a test that stops early). The session is
// current afterwards. Does nothing to a session whose run has ended (ProgramEnd).
void EndSession(Session& session);
