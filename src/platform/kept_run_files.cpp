/*
 * Names, writes, lists and trims the kept runs. KeepRun stamps a name from the local time, tries
 * -2 up to -99 while that name exists, writes through the atomic save path, then removes every run
 * past the first KeptRunsLimit in KeptRunNames' order. Listing, dating and removal all go through
 * ParseRunName, so a file whose name it rejects is never touched.
 */
#include "platform/kept_run_files.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/replay.h"
#include "base/size_limits.h"
#include "outside/local_time.h"
#include "outside/run_folder.h"
#include "platform/platform.h"

namespace plat {

namespace {

constexpr std::string_view RunPrefix = "zq-";
constexpr std::string_view RunExtension = ".zqr";
constexpr size_t StampLength = 15;  // YYYYMMDD-HHMMSS
constexpr int MaxSameSecondRuns = 99;

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A kept run's name split into its time stamp and its number within that second (1 without one).
struct RunName {
    std::string stamp;
    int number = 1;
};

// Accepts only prefix, 8 digits, '-', 6 digits, an optional '-' with one or two digits, then the
// extension. Three digits are refused, so stoi sees at most two; digits are not checked as a real
// time.
bool ParseRunName(std::string_view name, RunName* out) {
    if (name.size() < RunPrefix.size() + StampLength + RunExtension.size() ||
        name.substr(0, RunPrefix.size()) != RunPrefix ||
        name.substr(name.size() - RunExtension.size()) != RunExtension) {
        return false;
    }
    const std::string_view stamp = name.substr(RunPrefix.size(), StampLength);
    if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9))) {
        return false;
    }
    std::string_view rest = name.substr(RunPrefix.size() + StampLength);
    rest.remove_suffix(RunExtension.size());
    int number = 1;
    if (!rest.empty()) {
        if (rest[0] != '-' || rest.size() > 3 || !AllDigits(rest.substr(1))) return false;
        number = std::stoi(std::string(rest.substr(1)));
    }
    out->stamp = stamp;
    out->number = number;
    return true;
}

// When the time cannot be read or formatted to 15 characters, every run gets the zero stamp and
// differs only by its -n.
std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (!outside::LocalTime(now, &local) ||
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) != StampLength) {
        return "00000000-000000";
    }
    return text;
}

// The newest KeptRunsLimit stay; with that many or fewer, nothing is removed.
void DropOldestRuns(const std::string& runsFolder) {
    const std::vector<std::string> names = KeptRunNames(runsFolder);
    for (size_t i = KeptRunsLimit; i < names.size(); ++i) {
        outside::RemoveFile(runsFolder + names[i]);
    }
}

}  // namespace

const outside::SaveKind KeptRunKind = {
    "a replay", static_cast<uint64_t>(MaxReplayFileBytes),
    [](const std::string& text) { return ParseReplay(text).ok(); }};

std::string KeptRunsFolder(const std::string& saveDataFile) {
    const size_t slash = saveDataFile.rfind('/');
    return (slash == std::string::npos ? std::string() : saveDataFile.substr(0, slash + 1)) +
           "runs/";
}

// *path keeps the last name tried even on failure; with -99 taken, it fails before writing.
bool KeepRun(const std::string& runsFolder, const std::string& replayText, std::string* path) {
    const std::string base = runsFolder + std::string(RunPrefix) + LocalTimeStamp();
    *path = base + std::string(RunExtension);
    for (int n = 2; outside::PathExists(*path); ++n) {
        if (n > MaxSameSecondRuns) return false;
        *path = base + "-" + std::to_string(n) + std::string(RunExtension);
    }
    if (!outside::MakeFolder(runsFolder)) return false;
    if (!WritePlainFileAtomic(*path, KeptRunKind, replayText.data(),
                              static_cast<int64_t>(replayText.size()))) {
        return false;
    }
    // Trimming follows only a successful write and counts the new run.
    DropOldestRuns(runsFolder);
    return true;
}

std::vector<std::string> KeptRunNames(const std::string& runsFolder) {
    std::vector<std::pair<RunName, std::string>> runs;
    for (std::string& name : outside::FolderEntryNames(runsFolder)) {
        RunName parsed;
        if (ParseRunName(name, &parsed)) runs.emplace_back(parsed, std::move(name));
    }
    // Descending by stamp, then number: the -3, -2 runs of a second come before its unnumbered
    // first run.
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.stamp, a.first.number) > std::tie(b.first.stamp, b.first.number);
    });
    std::vector<std::string> names;
    names.reserve(runs.size());
    for (auto& run : runs) names.push_back(std::move(run.second));
    return names;
}

std::string KeptRunDate(const std::string& name) {
    RunName parsed;
    if (!ParseRunName(name, &parsed)) return "";
    const std::string& s = parsed.stamp;
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) +
           ":" + s.substr(11, 2) + ":" + s.substr(13, 2);
}

}  // namespace plat
