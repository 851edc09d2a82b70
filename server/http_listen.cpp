/*
 * Opens the front's listening socket and manages its stop signals. OpenListener resolves host:port
 * and binds the first address found, with the longest backlog the system reports. BlockStopSignals
 * must run before any other thread starts, so every thread inherits the mask and
 * WaitForStopSignal's sigwait is the only way SIGTERM or SIGINT arrives.
 */
#include "http_listen.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace scores {
namespace {

// The system's ceiling on a listening socket's queue: a burst of clients waits there instead of
// being dropped and retrying a second later.
int ListenBacklog() {
    std::ifstream file("/proc/sys/net/core/somaxconn");
    int most = 0;
    // The file is missing or unreadable, or holds zero or less: the compile-time SOMAXCONN is used
    // instead.
    if (file >> most && most > 0) return most;
    return SOMAXCONN;
}

}  // namespace

int OpenListener(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE makes an empty host bind every local address; AI_NUMERICSERV holds because the
    // service is always the port's digits.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
        std::fprintf(stderr, "zq-scores: cannot listen on %s:%d: no such address\n", host.c_str(),
                     port);
        return -1;
    }
    // Only the first address getaddrinfo returns is tried, even when the host resolves to several.
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    // && stops at the first failing step, so a failed socket() never reaches setsockopt, bind or
    // listen.
    const bool listening =
        fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, ListenBacklog()) == 0;
    freeaddrinfo(found);
    if (!listening) {
        std::fprintf(stderr, "zq-scores: cannot listen on %s:%d\n", host.c_str(), port);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

sigset_t BlockStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stops;
}

void WaitForStopSignal(const sigset_t& stops) {
    int received = 0;
    // Loops past a failed sigwait or any other signal, returning only for the two stop signals.
    while (sigwait(&stops, &received) != 0 || (received != SIGTERM && received != SIGINT)) {
    }
}

}  // namespace scores
