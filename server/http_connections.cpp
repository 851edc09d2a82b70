/*
 * Counts the connections each client key holds and ends connections that pass their deadline.
 * Admit reserves a slot at accept. Opened records the connection's entry with its own copy of the
 * socket. Release and Closed give the slot back, and Closed also frees the entry. The maps and the
 * open set are guarded by mutex_, which they share with a sweeper thread that wakes every 200 ms
 * and shuts down any socket whose deadline has passed.
 */
#include "http_connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "client_key.h"

namespace scores {
namespace {

constexpr auto SweepEvery = std::chrono::milliseconds(200);

// This uses the steady clock, so stored deadlines are not wall-clock times and clock changes do
// not move them.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               ConnectionTable::Clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string AddressText(const sockaddr* address) {
    // The buffer starts empty, so a null or non-IP address gives an empty string.
    char text[INET6_ADDRSTRLEN] = "";
    if (address == nullptr) return text;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        // A v4-mapped IPv6 address holds the IPv4 address in its last four bytes, so printing
        // those makes both forms the same key.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6, text, sizeof text);
        }
    }
    return text;
}

std::string NormalAddress(const std::string& text) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    // Parsing and reprinting gives AddressText's form, so configured proxy addresses compare equal
    // to peers' addresses.
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return AddressText(reinterpret_cast<const sockaddr*>(&v4));
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        return AddressText(reinterpret_cast<const sockaddr*>(&v6));
    }
    return text;
}

// sweeper_ is the last member declared, so everything Sweep touches is built before the thread
// starts.
ConnectionTable::ConnectionTable(int perClient, std::set<std::string> uncounted)
    : perClient_(perClient), uncounted_(std::move(uncounted)), sweeper_([this] { Sweep(); }) {}

ConnectionTable::~ConnectionTable() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the sweeper cannot miss it between its check of stopping_ and its
        // wait.
        stopping_ = true;
    }
    stopRequested_.notify_all();
    sweeper_.join();
}

bool ConnectionTable::Admit(const sockaddr* peer) {
    const std::string address = AddressText(peer);
    if (uncounted_.count(address) != 0) return true;
    const std::string key = ClientKey(address);
    std::lock_guard<std::mutex> lock(mutex_);
    // Peers are probed only at the share; held_[key] creates a zero count for a new key.
    if (held_[key] >= perClient_) ReleaseClosedByPeer(key);
    int& held = held_[key];
    if (held >= perClient_) return false;
    // The slot is taken here, before Opened, and comes back only through ReleaseLocked.
    ++held;
    return true;
}

void ConnectionTable::ReleaseClosedByPeer(const std::string& key) {
    const auto it = counted_.find(key);
    if (it == counted_.end()) return;
    // Entries are collected first because ReleaseLocked erases from the set being walked.
    std::vector<Entry*> gone;
    for (Entry* entry : it->second) {
        char byte;
        // 0: the peer's end is closed and nothing it sent is left to read; an error: reset.
        const ssize_t got = recv(entry->watchFd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            gone.push_back(entry);
        }
    }
    for (Entry* entry : gone) ReleaseLocked(entry);
}

ConnectionTable::Entry* ConnectionTable::Opened(const sockaddr* peer, int fd) {
    auto* entry = new Entry;
    const std::string address = AddressText(peer);
    if (uncounted_.count(address) == 0) entry->key = ClientKey(address);
    // When the duplicate fails (-1), the entry is never probed for a closed peer or shut by the
    // sweeper.
    entry->watchFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    open_.insert(entry);
    if (!entry->key.empty() && entry->watchFd >= 0) counted_[entry->key].insert(entry);
    return entry;
}

void ConnectionTable::Release(Entry* entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked(entry);
}

void ConnectionTable::ReleaseLocked(Entry* entry) {
    // The key is cleared at the end, so a second release is a no-op and Release followed by Closed
    // counts down once.
    if (entry->key.empty()) return;
    const auto it = held_.find(entry->key);
    if (it != held_.end() && --it->second <= 0) held_.erase(it);
    const auto counted = counted_.find(entry->key);
    if (counted != counted_.end()) {
        counted->second.erase(entry);
        if (counted->second.empty()) counted_.erase(counted);
    }
    entry->key.clear();
}

void ConnectionTable::Closed(Entry* entry) {
    Release(entry);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(entry);
    }
    // Only the copy is closed; the library's own descriptor stays with the library.
    if (entry->watchFd >= 0) close(entry->watchFd);
    delete entry;
}

void ConnectionTable::SetDeadline(Entry* entry, Clock::duration fromNow) {
    entry->deadlineMs =
        NowMs() + std::chrono::duration_cast<std::chrono::milliseconds>(fromNow).count();
}

void ConnectionTable::ClearDeadline(Entry* entry) {
    entry->deadlineMs = 0;
}

// A connection past its deadline is shut down, not closed: the library sees the end of the
// stream on its next read or write and closes it as it would any other.
void ConnectionTable::Sweep() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Deadlines are checked once per wake, so one can fire up to about 200 ms late.
        stopRequested_.wait_for(lock, SweepEvery);
        const int64_t now = NowMs();
        for (Entry* entry : open_) {
            const int64_t deadline = entry->deadlineMs;
            if (deadline != 0 && deadline <= now && entry->watchFd >= 0) {
                shutdown(entry->watchFd, SHUT_RDWR);
                // Reset so a connection that was shut is not shut again on every sweep.
                entry->deadlineMs = 0;
            }
        }
    }
}

}  // namespace scores
