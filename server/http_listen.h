// The front's process around the HTTP library: its listening socket, with the longest queue of
// waiting connections the system allows, and its stop signals, taken by a plain thread
// (sigwait) rather than a handler, so stopping may take locks and wait for requests to finish.
#pragma once

#include <signal.h>

#include <string>

namespace scores {

// A listening TCP socket on host:port, non-blocking; -1 (and a line on standard error) when it
// cannot be had.
int OpenListener(const std::string& host, int port);

// Blocks SIGTERM and SIGINT in the calling thread (and so in every thread it starts after),
// ignores SIGPIPE (a client that leaves mid-answer is an error of one write, not of the process);
// returns the blocked set.
sigset_t BlockStopSignals();

// Returns once SIGTERM or SIGINT arrives.
void WaitForStopSignal(const sigset_t& stops);

}  // namespace scores
