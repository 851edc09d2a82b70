#include "host/send_settings.h"

#include <sstream>

#include "base/size_limits.h"
#include "platform/platform.h"

std::string SendSettingsPath(const std::string& saveDataFile) {
    const size_t slash = saveDataFile.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : saveDataFile.substr(0, slash + 1)) +
           "settings.txt";
}

SendSettings ParseSendSettings(const std::string& text) {
    SendSettings settings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        if (key == "server") settings.server = line.substr(space + 1);
        if (key == "name") settings.name = line.substr(space + 1);
    }
    return settings;
}

std::string FormatSendSettings(const SendSettings& settings) {
    std::string text = "# zq: where and as whom runs are sent (zq --server URL, zq --name NAME)\n";
    if (!settings.server.empty()) text += "server " + settings.server + "\n";
    if (!settings.name.empty()) text += "name " + settings.name + "\n";
    return text;
}

base::Result<SendSettings> ReadSendSettings(const std::string& path) {
    const base::Result<std::optional<std::string>> read =
        plat::ReadPlainFile(path, plat::MaxSendSettingsFileBytes);
    if (!read) return read.failure();
    if (!read->has_value()) return SendSettings{};
    return ParseSendSettings(**read);
}

bool WriteSendSettings(const std::string& path, const SendSettings& settings) {
    const std::string text = FormatSendSettings(settings);
    return plat::WritePlainFileAtomic(path.c_str(), text.data(), static_cast<int64_t>(text.size()));
}
