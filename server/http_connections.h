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
    // the connection is Opened and then Closed. A key at its share first lets go of connections
    // its client has already closed that the library has not yet reported closed (it does so on
    // a later turn of its loop, which a thread busy with a request delays).
    bool Admit(const sockaddr* peer);
    Entry* Opened(const sockaddr* peer, int fd);
    // The connection no longer counts against its client: it has answered its last request and
    // is closing. The library reports the close itself only on a later turn of its loop, and a
    // client that opens a connection per request would meanwhile be refused for connections it
    // has already let go. Once per connection; Closed releases one not yet released.
    void Release(Entry* entry);
    void Closed(Entry* entry);

    // The connection ends at `when` unless given another deadline first.
    static void SetDeadline(Entry* entry, Clock::duration fromNow);
    static void ClearDeadline(Entry* entry);

   private:
    void Sweep();
    void ReleaseLocked(Entry* entry);
    // Releases the key's connections whose peer has closed its end; the caller holds mutex_.
    void ReleaseClosedByPeer(const std::string& key);

    const int perClient_;
    const std::set<std::string> uncounted_;
    std::mutex mutex_;
    std::map<std::string, int> held_;
    std::set<Entry*> open_;
    // The counted connections of each key, as Opened them and until released.
    std::map<std::string, std::set<Entry*>> counted_;
    std::condition_variable stopRequested_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace scores
