/*
 * Switches every per-thread pointer (platform context, host, core, game and scene choices) to one
 * session's parts together, and builds new sessions. SessionScope saves the five current pointers
 * before it switches and puts them back in its destructor, so scopes nest. NewSession sets up the
 * fresh session while it is current under such a scope and returns with the caller's session
 * current again.
 */
#include "flow/session.h"

#include "flow/game_hooks_install.h"
#include "flow/scene.h"

void UseSession(Session* session) {
    // A null session sends each part back to the process's own.
    plat::UseContext(session ? session->platform.get() : nullptr);
    UseHostSession(session ? &session->host : nullptr);
    UseCoreSession(session ? &session->core : nullptr);
    UseGameState(session ? &session->game : nullptr);
    UseSceneChoices(session ? &session->scenes : nullptr);
}

SessionScope::SessionScope(Session& session)
    : platform_(&plat::CurrentContext()),
      host_(currentHost),
      core_(currentCore),
      game_(currentGame),
      scenes_(currentSceneChoices) {
    UseSession(&session);
}

SessionScope::~SessionScope() {
    plat::UseContext(platform_);
    UseHostSession(host_);
    UseCoreSession(core_);
    UseGameState(game_);
    UseSceneChoices(scenes_);
}

Session::~Session() {
    // Only the game pointer is checked. When this session is current, the thread is moved to the
    // process's records before the members go away.
    if (currentGame == &game) UseSession(nullptr);
}

std::unique_ptr<Session> NewSession(const SessionStart& start) {
    auto session = std::make_unique<Session>();
    // A session on the Sdl back end gets no context and draws through the process's default one.
    if (start.backend != plat::Backend::Sdl) session->platform = plat::MakeContext();
    // Every setting below reaches the new session; when NewSession returns, the scope puts the
    // caller's session back.
    const SessionScope scope(*session);
    if (session->platform) plat::SetAssetRoot(start.dataFolder);
    if (start.save == SaveKeeping::Memory) {
        // Without a startingSave, the memory save starts with furthest stage 0 and high score 0.
        SaveDataKeepInMemoryFrom(start.startingSave ? start.startingSave->furthestStage : 0,
                                 start.startingSave ? start.startingSave->hiscore : 0);
    }
    SetSettingsChoice(start.settings);
    plat::SetSoundLogging(start.soundLog);
    plat::SeedRandom(start.seed);
    if (start.replay != nullptr) plat::PlayReplay(*start.replay);
    if (start.recording) plat::StartRecording(start.seed);
    plat::SelectBackend(start.backend);
    InstallGameHooks();
    SetStartStage(start.stage);
    return session;
}

void EndSession(Session& session) {
    UseSession(&session);
    // A non-null control means the run is still going, so ProgramEnd is called only then.
    if (session.core.control != nullptr) ProgramEnd();
}
