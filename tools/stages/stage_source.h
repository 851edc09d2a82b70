// The editable text form of a stage: a title, optional extra legend entries and a character grid.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "map_file.h"

namespace stages {

struct StageSource {
    std::string title;
    TileGrid grid;
};

// A problem in a source, with the 1-based line it was found on.
struct SourceError {
    int line = 0;
    std::string message;
};

// The characters every source may use without declaring them.
const std::map<char, uint8_t>& StandardLegend();

bool ParseStageSource(std::string_view text, StageSource* stage, SourceError* error);

// Reads and parses a file; on failure error reads "path:line: message".
bool LoadStageSource(const std::string& path, StageSource* stage, std::string* error);

}  // namespace stages
