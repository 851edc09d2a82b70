// The HTTP front: reads requests off the network and hands them to the API (api.h); with a site
// folder, it serves the game's page under /play/ itself. The game is played by the workers.
#pragma once

#include <string>
#include <vector>

#include "runs_store.h"

namespace scores {

struct FrontOptions {
    std::string host = "127.0.0.1";
    int port = 8615;
    std::string storeUrl;
    std::string siteDir;
    int rulesVersion = 1;
    int submissionsPerMinute = 30;
    QueueCaps queueCaps;
    // Threads that read and answer requests; a request waiting on the store holds one, and the
    // connections that thread watches wait with it.
    int threads = 4;
    // Connections one client key (client_key.h) may hold at once.
    int connectionsPerClient = 32;
    // Peers whose X-Forwarded-For names the client (its last entry); their connections count
    // against no client.
    std::vector<std::string> trustedProxies;
};

// Serves until SIGTERM or SIGINT, then finishes the requests in flight (for a few seconds at
// most); returns the exit status.
int RunFront(const FrontOptions& options);

}  // namespace scores
