// The process's store of assets' bytes (asset_cache.h): a map behind a mutex, only ever added to.
#include "platform/asset_cache.h"

#include <mutex>
#include <unordered_map>

#include "base/size_limits.h"

namespace plat::detail {

namespace {

// Every field is read and changed only while `lock` is held.
struct AssetStore {
    std::mutex lock;
    std::unordered_map<std::string, KeptBytes> assets;
    // The sum of the kept vectors' sizes, never above MaxKeptAssetBytes.
    int64_t bytesHeld = 0;
};

AssetStore& Store() {
    // A function-local static, made once on first use.
    static AssetStore store;
    return store;
}

}  // namespace

KeptBytes FindKeptAsset(const std::string& key) {
    AssetStore& store = Store();
    const std::lock_guard<std::mutex> guard(store.lock);
    const auto found = store.assets.find(key);
    // The shared pointer is copied out, so the bytes stay alive after the lock is released.
    return found != store.assets.end() ? found->second : nullptr;
}

void KeepAsset(const std::string& key, const std::vector<uint8_t>& bytes) {
    AssetStore& store = Store();
    const auto size = static_cast<int64_t>(bytes.size());
    const std::lock_guard<std::mutex> guard(store.lock);
    // Written as size > limit - held, so the sum held + size is never formed. An existing key is
    // neither replaced nor counted twice.
    if (size > MaxKeptAssetBytes - store.bytesHeld || store.assets.count(key) != 0) return;
    store.assets.emplace(key, std::make_shared<const std::vector<uint8_t>>(bytes));
    store.bytesHeld += size;
}

int64_t KeptAssetBytes() {
    AssetStore& store = Store();
    const std::lock_guard<std::mutex> guard(store.lock);
    return store.bytesHeld;
}

}  // namespace plat::detail
