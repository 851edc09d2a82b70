// zq_stagecheck: checks stage map files against the rules the game relies on.
// Usage: zq_stagecheck [--max-steps N] [--route] <map.fmf>...
// Prints "<file>: OK" or one line per broken rule; exits 1 when any map fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "map_file.h"
#include "stage_check.h"

int main(int argc, char** argv) {
    stages::CheckOptions options;
    bool showRoute = false;
    int maps = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // As the last argument, --max-steps has no value and falls through to be opened as a map
        // file.
        if (arg == "--max-steps" && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            // Trailing characters such as "12x" fail the end test; an empty value parses to 0 and
            // fails the sign test.
            if (*end != '\0' || n <= 0) {
                std::fprintf(stderr, "zq_stagecheck: --max-steps needs a positive number\n");
                return 2;
            }
            options.maxRouteSteps = static_cast<int>(n);
            continue;
        }
        if (arg == "--route") {
            showRoute = true;
            continue;
        }
        // Options are read in order, so they apply only to maps named after them.
        ++maps;
        base::Result<stages::MapFile> loaded = stages::LoadMapFile(arg);
        // A map that cannot be loaded counts as failed and the rest are still checked.
        if (!loaded) {
            std::printf("%s: %s\n", arg.c_str(), loaded.error().c_str());
            ++failed;
            continue;
        }
        const stages::MapFile& map = *loaded;
        stages::StageReport report = stages::CheckMap(map, options);
        if (report.findings.empty()) {
            if (showRoute) {
                std::printf("%s: OK (route of %d half-tile steps)\n", arg.c_str(),
                            report.routeSteps);
            } else {
                std::printf("%s: OK\n", arg.c_str());
            }
            continue;
        }
        ++failed;
        for (const stages::Finding& f : report.findings) {
            std::printf("%s\n", stages::FormatFinding(arg, f).c_str());
        }
    }
    // Without any map argument the run prints usage and exits 2, even when options were given.
    if (maps == 0) {
        std::fprintf(stderr, "usage: zq_stagecheck [--max-steps N] [--route] <map.fmf>...\n");
        return 2;
    }
    return failed == 0 ? 0 : 1;
}
