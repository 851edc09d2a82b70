#include "site_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace scores {
namespace {

// A page larger than this is served without reading it for its scripts' hashes (and so without
// its inline scripts allowed); ours is a few KiB.
constexpr off_t PageBytesHashedMax = 1 << 20;

// The page runs the game as WebAssembly ('wasm-unsafe-eval' lets it compile, nothing lets text
// run as script); its service worker, manifest, pictures and sounds are its own files; its small
// inline scripts are allowed by their hashes, added per page.
constexpr const char* PlayPagePolicyBase =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'; form-action 'self'; script-src 'self' "
    "'wasm-unsafe-eval'";

struct Extension {
    std::string_view suffix;
    const char* type;
};

constexpr std::array<Extension, 14> Types = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".ogg", "audio/ogg"},
    {".txt", "text/plain; charset=utf-8"},
    {".zqr", "text/plain; charset=utf-8"},
    {".map", "application/json"},
}};

const char* TypeOf(std::string_view name) {
    for (const Extension& e : Types) {
        if (name.size() >= e.suffix.size() &&
            name.substr(name.size() - e.suffix.size()) == e.suffix) {
            return e.type;
        }
    }
    return "application/octet-stream";
}

// No segment that climbs or stays ("..", "."), and none empty ("a//b"): a name either names a
// file below the folder as written, or nothing.
bool IsPlainRelative(std::string_view relative) {
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const std::string_view segment =
            relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::string Base64Sha256(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return reinterpret_cast<const char*>(encoded);
}

// The policy for a page: the base, and the hash of each inline script the page holds.
std::string PagePolicy(int fd, off_t size) {
    std::string policy = PlayPagePolicyBase;
    if (size > PageBytesHashedMax) return policy + "; style-src 'self'";
    std::string page(static_cast<size_t>(size), '\0');
    if (pread(fd, page.data(), page.size(), 0) != size) return policy + "; style-src 'self'";
    size_t at = 0;
    while ((at = page.find("<script", at)) != std::string::npos) {
        const size_t tagEnd = page.find('>', at);
        if (tagEnd == std::string::npos) break;
        const size_t close = page.find("</script", tagEnd);
        if (close == std::string::npos) break;
        const std::string_view tag(page.data() + at, tagEnd - at);
        if (tag.find("src=") == std::string_view::npos) {
            policy +=
                " 'sha256-" + Base64Sha256({page.data() + tagEnd + 1, close - tagEnd - 1}) + "'";
        }
        at = close;
    }
    return policy + "; style-src 'self'";
}

}  // namespace

const char* const BoardPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::optional<SiteFolder> SiteFolder::Open(const std::string& dir) {
    char* real = realpath(dir.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string root = real;
    std::free(real);
    struct stat info {};
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    return SiteFolder(root);
}

std::optional<PlayFile> SiteFolder::Find(const std::string& relative) const {
    std::string name = relative;
    if (name.empty() || name.back() == '/') name += "index.html";
    if (!IsPlainRelative(name)) return std::nullopt;
    // A link inside the folder may point anywhere inside it, never out of it.
    char* real = realpath((root_ + "/" + name).c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    const std::string resolved = real;
    std::free(real);
    if (resolved.compare(0, root_.size() + 1, root_ + "/") != 0) return std::nullopt;
    // O_NONBLOCK: a pipe put in the folder's place is never waited on; only a regular file is
    // served.
    const int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    PlayFile file{fd, static_cast<uint64_t>(info.st_size), TypeOf(name), {}};
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
        file.contentSecurityPolicy = PagePolicy(fd, info.st_size);
    }
    return file;
}

}  // namespace scores
