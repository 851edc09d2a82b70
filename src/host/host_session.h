// What one game session changes in the host: its save (read from data.dat, or kept in memory) and
// whether it is written back, and the display settings the command line chose. A session
// (flow/session.h) holds one and makes it current on its thread; a program that makes no session
// runs in the process's own. Where the game's files are (game_files.h) is the process's.
#pragma once

#include "host/save_data.h"
#include "host/settings_choice.h"

struct HostSession {
    SaveData save{};
    // Set when a settings file was there but could not be read: writing then would replace the
    // player's record with defaults, so the game leaves that file alone for the whole run.
    bool keepUnreadableFile = false;
    // Set when the run has no place for the file at all, or keeps its save in memory only.
    bool withoutSaving = false;
    SettingsChoice settings{};
};

extern thread_local constinit HostSession* currentHost;

// Makes `host` the one this thread's procedures use; nullptr: the process's own.
void UseHostSession(HostSession* host);
