// Store connections for the front's threads: one per request at a time, opened as needed and
// kept for the next request.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runs_store.h"

namespace scores {

// Connections are opened from url_ only when no idle one is left, and every returned connection is
// kept. The pool therefore grows to the largest number of leases held at once and never shrinks.
class StorePool {
   public:
    explicit StorePool(std::string url) : url_(std::move(url)) {}

    class Lease {
       public:
        Lease(StorePool& pool, std::unique_ptr<RunsStore> store)
            : pool_(pool), store_(std::move(store)) {}
        // Giving the store back from the destructor means the pool must outlive every Lease. Take
        // can return a Lease by value only because C++17 elides the copy; with no copy or move, a
        // Lease cannot be moved or put in a container.
        ~Lease() { pool_.Return(std::move(store_)); }
        RunsStore* operator->() { return store_.get(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

       private:
        StorePool& pool_;
        std::unique_ptr<RunsStore> store_;
    };

    Lease Take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The most recently returned connection is taken first.
            if (!idle_.empty()) {
                auto store = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(store));
            }
        }
        // The connection is opened outside the lock, so a slow connect does not hold up other
        // threads. If OpenConnection throws, no Lease exists and nothing comes back to the pool.
        return Lease(*this, std::make_unique<RunsStore>(OpenConnection(url_)));
    }

   private:
    void Return(std::unique_ptr<RunsStore> store) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(store));
    }

    std::string url_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<RunsStore>> idle_;
};

}  // namespace scores
