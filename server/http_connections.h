// The front's connections as the limits see them: how many one client key holds (a connection
// over its share is closed as it is accepted), and each connection's deadline, enforced by a
// thread of its own. The HTTP library's own timeout only ends a connection that sends nothing at
// all for a while: one that sends a byte now and then would hold its place forever.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace scores {

// The numeric text of a socket address ("192.0.2.7" also for an IPv4 address written as IPv6).
std::string AddressText(const sockaddr* address);

// An address as AddressText writes it ("::ffff:192.0.2.7" is "192.0.2.7"); text that is no
// address is returned as given.
std::string NormalAddress(const std::string& text);

class ConnectionTable {
   public:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        std::string key;   // the client key it counts against; empty when not counted
        int watchFd = -1;  // a copy of the socket, so a deadline never reaches a reused number
        std::atomic<int64_t> deadlineMs{0};  // on Clock, in ms; 0 when none
    };

    // `perClient` connections per client key; connections from `uncounted` (the trusted proxies'
    // addresses) count against no one.
    ConnectionTable(int perClient, std::set<std::string> uncounted);
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    // At accept: whether the peer's key may hold one more connection; if so it now does, until
    // the connection is Opened and then Closed.
    bool Admit(const sockaddr* peer);
    Entry* Opened(const sockaddr* peer, int fd);
    void Closed(Entry* entry);

    // The connection ends at `when` unless given another deadline first.
    static void SetDeadline(Entry* entry, Clock::duration fromNow);
    static void ClearDeadline(Entry* entry);

   private:
    void Sweep();

    const int perClient_;
    const std::set<std::string> uncounted_;
    std::mutex mutex_;
    std::map<std::string, int> held_;
    std::set<Entry*> open_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace scores
