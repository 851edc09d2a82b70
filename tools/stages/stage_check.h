// Every rule a stage map is checked against, in one call, and the report lines people read.
#pragma once

#include <string>
#include <vector>

#include "map_file.h"
#include "stage_contents.h"

namespace stages {

struct CheckOptions {
    int stateLimit = 0;     // 0: the default limit of the clearing search
    int maxRouteSteps = 0;  // 0: do not judge the route's length
};

struct StageReport {
    std::vector<Finding> findings;  // empty: the map passes
    int routeSteps = -1;            // the greedy route's half-steps, -1 when not worked out
};

// Header first; a map whose header is not sane is not looked at further.
StageReport CheckMap(const MapFile& map, const CheckOptions& options);
StageReport CheckGrid(const TileGrid& grid, const CheckOptions& options);

std::string FormatFinding(const std::string& name, const Finding& finding);

}  // namespace stages
