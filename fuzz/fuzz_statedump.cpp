// The state dump writer on arbitrary strings: the input, cut at every zero byte, becomes the image
// names of the animation sets (text the game takes from their files), and the dump must always be
// valid JSON that gives back each name, unchanged when it was valid UTF-8 and in its escaped
// form otherwise. The message quoting is checked on the same bytes: printable, valid, short.
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "actors/anim_set.h"
#include "base/text_escape.h"
#include "core/state_dump.h"
#include "flow/game_state_dump.h"
#include "state/game_state.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

AnimSet sets[AnimSetCount];

bool SetUpOnce() {
    for (AnimSet& set : sets) AnimSetInit(&set);
    Game().animSets = sets;
    GameStateDumpInstall();
    return true;
}

bool ValidUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

void CheckQuoted(std::string_view bytes) {
    const std::string quoted = plat::QuotedForMessage(bytes);
    Check(ValidUtf8(quoted));
    for (const char c : quoted) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    // Each byte shown becomes at most four characters, plus the mark of a cut.
    Check(quoted.size() <= plat::QuotedBytesShown * 4 + std::strlen("…"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckQuoted(input);
    size_t at = 0;
    for (AnimSet& set : sets) {
        const size_t end = std::min(input.find('\0', at), input.size());
        const size_t length = std::min(end - at, size_t{AnimImageNameSize - 1});
        std::memcpy(set.imageName, input.data() + at, length);
        set.imageName[length] = '\0';
        at = std::min(end + 1, input.size());
    }
    const nlohmann::json dump = nlohmann::json::parse(StateDumpText(), nullptr, false);
    Check(!dump.is_discarded());
    for (int i = 0; i < AnimSetCount; ++i) {
        const std::string name = sets[i].imageName;
        const std::string written = dump["animSets"][i]["imageName"];
        Check(written == plat::ValidUtf8(name));
        if (ValidUtf8(name)) Check(written == name);
    }
    return 0;
}
