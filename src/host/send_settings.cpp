/*
 * Reads and writes settings.txt, the text file beside data.dat that holds the score server, the
 * player's name and the ghost's look. ReadSettingsLine classifies one line after stripping a
 * trailing carriage return. LooksLikeSendSettings uses it to accept a file only when no line is of
 * an unknown kind. ParseSendSettings uses it to take values, with a later line of a key overriding
 * an earlier one. FormatSendSettings produces text that this parser reads back, and the read and
 * write go through the platform's plain-file calls with SendSettingsKind's size limit and check.
 */
#include "host/send_settings.h"

#include <cstdlib>
#include <sstream>

#include "base/size_limits.h"
#include "platform/platform.h"

std::string SendSettingsPath(const std::string& saveDataFile) {
    // Either separator counts, so "saves/data.dat" gives "saves/settings.txt"; a bare "data.dat"
    // gives "settings.txt" alone.
    const size_t slash = saveDataFile.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : saveDataFile.substr(0, slash + 1)) +
           "settings.txt";
}

namespace {

// One line of the file, as the reader takes it: a setting is its key, a space and its value.
enum class SettingsLine { Blank, Comment, Server, Name, Ghost, GhostOpacity, Other };

SettingsLine ReadSettingsLine(std::string* line) {
    // The line is changed in place, so a CRLF file classifies the same and ParseSendSettings takes
    // its values without the '\r'.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (line->empty()) return SettingsLine::Blank;
    if ((*line)[0] == '#') return SettingsLine::Comment;
    const size_t space = line->find(' ');
    // A key with no space after it, such as a lone "server", is Other, so the whole file fails
    // LooksLikeSendSettings.
    if (space == std::string::npos) return SettingsLine::Other;
    const std::string key = line->substr(0, space);
    if (key == "server") return SettingsLine::Server;
    if (key == "name") return SettingsLine::Name;
    if (key == "ghost") return SettingsLine::Ghost;
    if (key == "ghost-opacity") return SettingsLine::GhostOpacity;
    return SettingsLine::Other;
}

// A settings file is lines the reader knows, nothing else: what the game writes, or a player's
// edit of it.
bool LooksLikeSendSettings(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (ReadSettingsLine(&line) == SettingsLine::Other) return false;
    }
    return true;
}

}  // namespace

const outside::SaveKind SendSettingsKind = {"a settings file",
                                            static_cast<uint64_t>(plat::MaxSendSettingsFileBytes),
                                            LooksLikeSendSettings};

SendSettings ParseSendSettings(const std::string& text) {
    SendSettings settings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const SettingsLine kind = ReadSettingsLine(&line);
        // The value is everything after the first space, so "name A B" gives "A B" and "server "
        // gives "". On a blank or comment line find gives npos, npos + 1 wraps to 0, and the
        // unused value is the whole line.
        const std::string value = line.substr(line.find(' ') + 1);
        if (kind == SettingsLine::Server) settings.server = value;
        if (kind == SettingsLine::Name) settings.name = value;
        // Any other word leaves the default look in place.
        if (kind == SettingsLine::Ghost && (value == "shown" || value == "hidden")) {
            settings.ghost.shown = value == "shown";
        }
        if (kind == SettingsLine::GhostOpacity) {
            char* end = nullptr;
            const long percent = std::strtol(value.c_str(), &end, 10);
            // The end check rejects trailing text such as "50%". The empty check is needed because
            // strtol of "" returns 0 with end already at '\0'.
            if (!value.empty() && *end == '\0' && percent >= GhostOpacityMin &&
                percent <= GhostOpacityMax) {
                settings.ghost.opacityPercent = static_cast<int32_t>(percent);
            }
        }
    }
    return settings;
}

std::string FormatSendSettings(const SendSettings& settings) {
    std::string text = "# zq: where and as whom runs are sent (zq --server URL, zq --name NAME)\n";
    if (!settings.server.empty()) text += "server " + settings.server + "\n";
    if (!settings.name.empty()) text += "name " + settings.name + "\n";
    // A raced run's ghost, only once it differs from how a first race shows it.
    if (settings.ghost != GhostLook{}) {
        text += std::string("ghost ") + (settings.ghost.shown ? "shown" : "hidden") + "\n";
        text += "ghost-opacity " + std::to_string(settings.ghost.opacityPercent) + "\n";
    }
    return text;
}

base::Result<SendSettings> ReadSendSettings(const std::string& path) {
    const base::Result<std::optional<std::string>> read =
        plat::ReadPlainFile(path, SendSettingsKind);
    if (!read) return read.failure();
    // No file at all gives default settings rather than a failure.
    if (!read->has_value()) return SendSettings{};
    return ParseSendSettings(**read);
}

base::Result<void> WriteSendSettings(const std::string& path, const SendSettings& settings) {
    const std::string text = FormatSendSettings(settings);
    return plat::WritePlainFileAtomic(path, SendSettingsKind, text.data(),
                                      static_cast<int64_t>(text.size()));
}
