/*
 * Runs every stage rule over one grid and gathers the findings into a report. CheckGrid reads the
 * stage's contents, then adds the findings of the mark, task pool and enclosure rules; the
 * clearing search, the route estimate and the bounce-line check run only when there is exactly one
 * player and a goal. CheckMap screens the header first and only then checks the grid. Repeated
 * findings are dropped at the end.
 */
#include "stage_check.h"

#include <set>
#include <utility>

#include "bounce_lines.h"
#include "clear_search.h"
#include "route_estimate.h"
#include "stage_rules.h"

namespace stages {

namespace {

void Append(std::vector<Finding>* out, std::vector<Finding> more) {
    for (Finding& f : more) out->push_back(std::move(f));
}

// Two runs over one enemy's line can meet the same fault; say it once.
void DropRepeats(std::vector<Finding>* findings) {
    // Whole-map findings share a default position, so they are compared by message alone; the
    // first of each is kept and the order stays.
    std::set<std::pair<std::pair<bool, TilePos>, std::string>> seen;
    std::vector<Finding> kept;
    for (Finding& f : *findings) {
        if (seen.insert({{f.hasPosition, f.at}, f.message}).second) kept.push_back(std::move(f));
    }
    *findings = std::move(kept);
}

}  // namespace

StageReport CheckGrid(const TileGrid& grid, const CheckOptions& options) {
    StageReport report;
    StageContents stage = ReadContents(grid);
    Append(&report.findings, CheckMarks(stage));
    Append(&report.findings, CheckTaskPool(stage));
    Append(&report.findings, CheckEnclosure(stage));
    if (stage.players.size() == 1 && !stage.goals.empty()) {
        // A stateLimit of zero or less selects DefaultStateLimit.
        int limit = options.stateLimit > 0 ? options.stateLimit : DefaultStateLimit;
        ClearSearch search = SearchClear(stage, limit);
        if (search.cleared) {
            // The route replays the break order the search found; otherwise routeSteps stays -1.
            report.routeSteps = EstimateRoute(stage, search.breakOrder);
            // A route that cannot be walked gives -1, which never exceeds a positive limit, so it
            // adds no finding here.
            if (options.maxRouteSteps > 0 && report.routeSteps > options.maxRouteSteps) {
                report.findings.push_back(
                    Whole("the route found takes " + std::to_string(report.routeSteps) +
                          " half-tile steps, more than " + std::to_string(options.maxRouteSteps)));
            }
        } else {
            // Only a failed search asks CheckClearable for its findings.
            Append(&report.findings, CheckClearable(stage, limit));
        }
        Append(&report.findings, CheckBounceLines(stage));
    }
    DropRepeats(&report.findings);
    return report;
}

StageReport CheckMap(const MapFile& map, const CheckOptions& options) {
    std::vector<std::string> problems = HeaderProblems(map);
    if (!problems.empty()) {
        StageReport report;
        // Each header problem becomes a whole-map finding and the grid is never read.
        for (std::string& p : problems) report.findings.push_back(Whole(std::move(p)));
        return report;
    }
    return CheckGrid(TileLayer(map), options);
}

std::string FormatFinding(const std::string& name, const Finding& finding) {
    // Formats as "area01.fmf: column 4, row 7: message", or without the position for whole-map
    // findings.
    if (!finding.hasPosition) return name + ": " + finding.message;
    return name + ": column " + std::to_string(finding.at.column) + ", row " +
           std::to_string(finding.at.row) + ": " + finding.message;
}

}  // namespace stages
