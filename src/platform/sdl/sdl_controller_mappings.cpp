// Game controller mappings beyond SDL's own: a player adds a pad SDL does not know by putting
// its line (SDL's mapping format, with its platform field as in the shared collections of such
// lines) into gamecontrollerdb.txt in their own folder.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/size_limits.h"
#include "outside/outside_file.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace plat::detail {

namespace {

// The first `maxLines` lines of the text, and whether any were left out.
std::string FirstLines(const std::string& text, int maxLines, bool* cut) {
    size_t end = 0;
    for (int line = 0; line < maxLines && end < text.size(); ++line) {
        const size_t newline = text.find('\n', end);
        end = newline == std::string::npos ? text.size() : newline + 1;
    }
    *cut = end < text.size();
    return text.substr(0, end);
}

void LoadMappingsFile(const std::string& path) {
    // Read through the one opener, so a pipe, a folder or a huge file gets its reason at once.
    base::Result<std::optional<outside::OpenFile>> file =
        outside::OpenIfPresent(path, MaxControllerMappingsFileBytes);
    if (!file.ok()) {
        std::fprintf(stderr, "zq: %s %s\n", path.c_str(), file.error().c_str());
        return;
    }
    if (!file->has_value()) return;
    std::string text((*file)->size(), '\0');
    text.resize((*file)->ReadAt(text.data(), text.size(), 0));
    bool cut = false;
    const std::string lines = FirstLines(text, MaxControllerMappingLines, &cut);
    if (lines.empty()) return;
    if (cut) {
        std::fprintf(stderr, "zq: %s has more than %d lines; the rest are not read\n", path.c_str(),
                     MaxControllerMappingLines);
    }
    SDL_RWops* memory = SDL_RWFromConstMem(lines.data(), static_cast<int>(lines.size()));
    if (memory == nullptr || SDL_GameControllerAddMappingsFromRW(memory, 1) < 0) {
        std::fprintf(stderr, "zq: %s cannot be read: %s\n", path.c_str(), SDL_GetError());
    }
}

}  // namespace

void LoadControllerMappings() {
    const std::string user = UserFolder();
    if (!user.empty()) LoadMappingsFile(user + "gamecontrollerdb.txt");
    // SDL reads SDL_GAMECONTROLLERCONFIG at start, before the file above: its lines are added
    // once more (as SDL adds them: every line, with or without a platform field) so that what
    // the environment says about a pad still wins over the file.
    if (const char* config = std::getenv("SDL_GAMECONTROLLERCONFIG"); config && *config) {
        std::string lines = config;
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(start, end - start);
            if (!line.empty()) SDL_GameControllerAddMapping(line.c_str());
            start = end + 1;
        }
    }
}

}  // namespace plat::detail
