// The folder of kept runs (runs/ beside data.dat): naming a new run by the local time, writing it
// whole or not at all, listing the kept ones newest first and dropping the oldest.
#pragma once

#include <string>
#include <vector>

#include "outside/save_file.h"

namespace plat {

// How many runs the folder keeps; a new run beyond that removes the oldest.
constexpr int KeptRunsLimit = 200;

// What a kept run is, for a link at its place (outside/save_file.h): a replay the replay reader
// takes.
extern const outside::SaveKind KeptRunKind;

// "<folder>runs/" for the folder that holds data.dat ("" reads as the working directory).
std::string KeptRunsFolder(const std::string& saveDataFile);

// Writes the replay text as runs/zq-YYYYMMDD-HHMMSS.zqr (local time; -2, -3, ... when that name
// is taken) through the save's all-or-nothing write, then drops the oldest beyond KeptRunsLimit.
// False, with nothing left behind, when the folder cannot be made or written; *path names the
// file it meant to write.
bool KeepRun(const std::string& runsFolder, const std::string& replayText, std::string* path);

// File names (not paths) of the kept runs, newest first: the names carry the time they were made.
std::vector<std::string> KeptRunNames(const std::string& runsFolder);

// "2026-12-14 03:15:00" from a kept run's name; "" for a name that is not one.
std::string KeptRunDate(const std::string& name);

}  // namespace plat
