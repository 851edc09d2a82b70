// The HTTP front: reads requests off the network and hands them to the API (api.h); with a site
// folder, it serves the game's page under /play/ itself. The game is played by the workers.
#pragma once

#include <string>

namespace scores {

struct FrontOptions {
    std::string host = "127.0.0.1";
    int port = 8615;
    std::string storeUrl;
    std::string siteDir;
    int rulesVersion = 1;
    int submissionsPerMinute = 30;
    int threads = 16;
};

// Serves until SIGTERM or SIGINT; returns the exit status.
int RunFront(const FrontOptions& options);

}  // namespace scores
