/*
 * Reads and writes the replay text format. ParseReplay walks the text one line at a time, through
 * three stages in a fixed order: the magic line, the seed line, then any of the rules, game and
 * save lines, each at most once and in any order. The first line that is none of these ends the
 * header, and it and every later line are read as steps. FormatReplay writes the same layout back,
 * and ReplayPasses sums the step counts.
 */
#include "base/replay.h"

#include <charconv>
#include <sstream>
#include <string_view>

#include "base/text_escape.h"

namespace plat {

namespace {

// Only messages and FormatReplay use this; the parser compares the two words, so "zq-replay\t 1"
// is accepted too.
constexpr std::string_view Magic = "zq-replay 1";
// Refused up front: left in, these bytes would join the first word and fail only as a missing
// magic line.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A word of the replay inside quotes, shortened and with control bytes escaped.
std::string Quoted(std::string_view word) {
    return "\"" + QuotedForMessage(word) + "\"";
}

// Splits on spaces and tabs, with runs of them collapsed, so no word is empty; "  10\t14 f2" gives
// {"10", "14", "f2"}. The views point into the line.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

template <typename T>
bool ParseNumber(std::string_view word, int base, T* value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, *value, base);
    return ec == std::errc() && ptr == end;
}

}  // namespace

base::Result<Replay> ParseReplay(const std::string& text) {
    Replay out;
    bool sawMagic = false;
    bool sawSeed = false;
    bool headerDone = false;  // the optional rules and game lines may only follow the seed
    bool sawRules = false;
    bool sawGame = false;
    size_t lineNumber = 0;
    size_t pos = 0;
    // Captures lineNumber by reference, so a message names the line being read when it fails.
    auto fail = [&](const std::string& why) {
        return base::Fail("line " + std::to_string(lineNumber) + ": " + why);
    };
    if (std::string_view(text).substr(0, ByteOrderMark.size()) == ByteOrderMark) {
        // Set by hand because no line has been counted yet.
        lineNumber = 1;
        return fail("starts with a UTF-8 byte-order mark; save the replay without one");
    }
    while (pos < text.size()) {
        // A line ends at LF, CRLF or a lone CR.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        // At the end of the text the compare finds nothing, so pos moves one past the size and the
        // loop ends. For "a\r\nb", pos goes from 0 to 3.
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++lineNumber;
        const auto words = Words(line);
        // Blank and comment lines are skipped in every stage, even before the magic. words[0][0]
        // can be read because Words never yields an empty word.
        if (words.empty() || words[0][0] == '#') continue;
        if (!sawMagic) {
            if (words.size() != 2 || words[0] != "zq-replay" || words[1] != "1") {
                return fail("expected \"" + std::string(Magic) + "\"");
            }
            sawMagic = true;
            continue;
        }
        if (!sawSeed) {
            if (words.size() != 2 || words[0] != "seed" || !ParseNumber(words[1], 10, &out.seed)) {
                return fail("expected \"seed N\" with N from 0 to 4294967295");
            }
            sawSeed = true;
            continue;
        }
        if (!headerDone) {
            // A repeated header line falls through to the step parser: a second "rules 2" fails as
            // bad count "rules".
            if (words[0] == "rules" && !sawRules) {
                // A signed parse accepts "-3", so the range check is what rejects 0 and negatives.
                if (words.size() != 2 || !ParseNumber(words[1], 10, &out.rules) || out.rules < 1) {
                    return fail("expected \"rules N\" with N from 1 to 2147483647");
                }
                sawRules = true;
                continue;
            }
            if (words[0] == "game" && !sawGame) {
                if (words.size() != 2 || !ParseNumber(words[1], 10, &out.game) || out.game < 1) {
                    return fail("expected \"game N\" with N from 1 to 2147483647");
                }
                sawGame = true;
                continue;
            }
            if (words[0] == "save" && !out.hasStartingSave) {
                if (words.size() != 3 || !ParseNumber(words[1], 10, &out.startFurthestStage) ||
                    !ParseNumber(words[2], 10, &out.startHiscore)) {
                    return fail("expected \"save STAGE HISCORE\" with whole numbers");
                }
                out.hasStartingSave = true;
                continue;
            }
            // This line is not skipped; it is read as the first step in this same pass.
            headerDone = true;
        }
        ReplayStep step;
        if (words.size() < 2 || words.size() > 4) return fail("expected \"COUNT MASK [esc] [f2]\"");
        // A zero count is refused, so each step covers at least one pass.
        if (!ParseNumber(words[0], 10, &step.count) || step.count == 0) {
            return fail("bad count " + Quoted(words[0]));
        }
        std::string_view mask = words[1];
        // The 0x prefix is removed only when digits follow: "0x14" becomes "14", but "0x" alone is
        // kept and fails.
        if (mask.size() > 2 && mask[0] == '0' && (mask[1] == 'x' || mask[1] == 'X')) {
            mask.remove_prefix(2);
        }
        if (!ParseNumber(mask, 16, &step.pad)) {
            return fail("bad hexadecimal mask " + Quoted(words[1]));
        }
        // Each key may appear once, in either order; "esc esc" fails as an unknown key.
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == "esc" && !step.escape) {
                step.escape = true;
            } else if (words[i] == "f2" && !step.f2) {
                step.f2 = true;
            } else {
                return fail("unknown key " + Quoted(words[i]));
            }
        }
        out.steps.push_back(step);
    }
    if (!sawMagic) return fail("empty replay: expected \"" + std::string(Magic) + "\"");
    if (!sawSeed) return fail("missing \"seed N\"");
    return out;
}

// Summed in 64 bits, so many counts near the uint32 maximum cannot overflow the total.
int64_t ReplayPasses(const Replay& replay) {
    int64_t passes = 0;
    for (const ReplayStep& step : replay.steps) passes += step.count;
    return passes;
}

// The rules line is always written. The game line is left out when the game is 1, which is the
// value ParseReplay gives when that line is absent.
std::string FormatReplay(const Replay& replay) {
    std::ostringstream out;
    out << Magic << "\nseed " << replay.seed << "\nrules " << replay.rules << "\n";
    if (replay.game != 1) out << "game " << replay.game << "\n";
    if (replay.hasStartingSave) {
        out << "save " << replay.startFurthestStage << ' ' << replay.startHiscore << "\n";
    }
    for (const ReplayStep& step : replay.steps) {
        // Masks are written in hex without a 0x prefix, as ParseReplay reads them. std::dec
        // switches back so that the next count is written in decimal.
        out << step.count << ' ' << std::hex << step.pad << std::dec;
        if (step.escape) out << " esc";
        if (step.f2) out << " f2";
        out << '\n';
    }
    return out.str();
}

}  // namespace plat
