// Where and as whom runs are sent: a small text file, settings.txt beside data.dat, so data.dat
// keeps its 20 bytes. Lines `server URL` and `name NAME`, and how a raced run's ghost looks:
// `ghost shown` or `ghost hidden`, `ghost-opacity PERCENT`. A value out of its range is ignored.
#pragma once

#include <string>

#include "base/result.h"
#include "host/ghost_look.h"
#include "outside/save_file.h"

struct SendSettings {
    std::string server;  // "" when none is stored
    std::string name;
    GhostLook ghost;
};

// What a settings.txt is, for a link at its place (outside/save_file.h): lines the reader knows
// (a setting, a comment or a blank line) and nothing else.
extern const outside::SaveKind SendSettingsKind;

// settings.txt in the folder of the given data.dat.
std::string SendSettingsPath(const std::string& saveDataFile);

// The stored settings; empty ones when there is no file; a failure when it cannot be read.
base::Result<SendSettings> ReadSendSettings(const std::string& path);
std::string FormatSendSettings(const SendSettings& settings);
SendSettings ParseSendSettings(const std::string& text);
// Written all-or-nothing, as data.dat is; the reason when it cannot be.
base::Result<void> WriteSendSettings(const std::string& path, const SendSettings& settings);
