// Opening archives: the key that makes the magic appear, the header by version, and the table
// block read and unscrambled once and kept for every later lookup.
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "archive/archive_names.h"
#include "archive/archive_reader.h"
#include "outside/outside_file.h"

namespace {

bool MagicUnder(const uint8_t raw[4], const uint8_t* key, size_t keyLength, uint8_t out[4]) {
    std::copy(raw, raw + 4, out);
    ArchiveXor(out, 4, key, keyLength, 0);
    return LoadLe(out, 2) == ArchiveMagic;
}

// Reads the archive's header and table block into `archive`.
base::Result<void> Load(Archive* archive) {
    // Archives have no ceiling of their own: nothing is read beyond the header and the table
    // block, which must lie inside the file, and each member is held to its own kind's ceiling.
    base::Result<outside::OpenFile> opened = outside::Open(archive->path, ~uint64_t{0});
    if (!opened) return opened.failure();
    const outside::OpenFile& file = *opened;
    const uint64_t fileSize = file.size();
    auto ReadAt = [&file](uint8_t* buffer, uint64_t size, uint64_t offset) {
        return file.ReadAt(buffer, size, offset) == size;
    };

    uint8_t raw[4], first[4];
    if (!ReadAt(raw, 4, 0)) return base::Fail("not an archive, or not under this key");
    const bool byKey32 = MagicUnder(raw, archive->key32.data(), 32, first);
    if (!byKey32 && !MagicUnder(raw, archive->key12.data(), 12, first)) {
        if (!MagicUnder(raw, FallbackKey12.data(), 12, first)) {
            return base::Fail("not an archive, or not under this key");
        }
        archive->key12 = FallbackKey12;
    }
    const int version = static_cast<int>(LoadLe(first + 2, 2));
    if (version < ArchiveMinVersion || version > ArchiveMaxVersion) {
        return base::Fail("archive version not readable");
    }

    std::vector<uint8_t> header(HeaderSize(version));
    std::copy(first, first + 4, header.begin());
    if (!ReadAt(header.data() + 4, header.size() - 4, 4)) {
        return base::Fail("archive header cut short");
    }
    if (version == 7) {
        ArchiveXor(header.data() + 4, header.size() - 4, archive->key32.data(), 32, 4);
    } else {
        ArchiveXor(header.data() + 4, header.size() - 4, archive->key12.data(), 12, 4);
    }
    if (!DecodeHeader(header.data(), header.size(), &archive->header)) {
        return base::Fail("archive header damaged");
    }
    const ArchiveHeader& h = archive->header;
    archive->codePage = HeaderCodePage(h);

    if (h.tableBlockOffset > fileSize || h.tableBlockSize > fileSize - h.tableBlockOffset) {
        return base::Fail("archive table block outside the file");
    }
    archive->table.resize(h.tableBlockSize);
    if (!ReadAt(archive->table.data(), h.tableBlockSize, h.tableBlockOffset)) {
        return base::Fail("archive table block cannot be read");
    }
    if (version == 7) {
        ArchiveXor(archive->table.data(), archive->table.size(), archive->key32.data(), 32, 0);
    } else {
        const uint64_t position = version <= 4 ? h.tableBlockOffset : 0;
        ArchiveXor(archive->table.data(), archive->table.size(), archive->key12.data(), 12,
                   position);
    }
    return base::Ok();
}

// What Load read of an archive file, kept for the process: a process that plays many games opens
// the same few archives in each (and looks at them once more before each, to know the data folder
// is usable). Kept under the file's path and the key string, with the file's size and
// modification time: a file replaced on disk is read anew, unless it keeps both to the file
// system's resolution, as the platform's store of assets' bytes assumes too.
struct LoadedArchive {
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    ArchiveHeader header;
    uint32_t codePage = 0;
    std::vector<uint8_t> table;
    Key12 key12{};
};

// The game opens four archives; a tool that opens many keeps the first of them.
constexpr size_t MaxKeptArchiveLoads = 256;

struct ArchiveLoads {
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, LoadedArchive> byPathAndKey;
};

ArchiveLoads& KeptLoads() {
    static ArchiveLoads loads;
    return loads;
}

// The file's size and modification time; false when either cannot be had.
bool SizeAndTime(const std::string& path, uintmax_t* size,
                 std::filesystem::file_time_type* modified) {
    std::error_code error;
    *size = std::filesystem::file_size(path, error);
    if (error) return false;
    *modified = std::filesystem::last_write_time(path, error);
    return !error;
}

// Load, or what an earlier Load of the same unchanged file under the same key read.
base::Result<void> LoadOrFindKept(Archive* archive) {
    uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    const bool identified = SizeAndTime(archive->path, &size, &modified);
    const auto name = std::make_pair(archive->path, archive->keyString);
    ArchiveLoads& kept = KeptLoads();
    if (identified) {
        const std::lock_guard<std::mutex> guard(kept.lock);
        const auto found = kept.byPathAndKey.find(name);
        if (found != kept.byPathAndKey.end() && found->second.size == size &&
            found->second.modified == modified) {
            archive->header = found->second.header;
            archive->codePage = found->second.codePage;
            archive->table = found->second.table;
            archive->key12 = found->second.key12;
            return base::Ok();
        }
    }
    if (base::Result<void> loaded = Load(archive); !loaded) return loaded;
    if (!identified) return base::Ok();
    const std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.byPathAndKey.size() < MaxKeptArchiveLoads || kept.byPathAndKey.count(name) != 0) {
        kept.byPathAndKey[name] = LoadedArchive{
            size, modified, archive->header, archive->codePage, archive->table, archive->key12};
    }
    return base::Ok();
}

void Forget(ArchiveSystem* system, const Archive* archive) {
    std::erase_if(system->remembered,
                  [&](const RememberedFolder& r) { return r.archive == archive; });
}

}  // namespace

void ArchiveCloseAll(ArchiveSystem* system) {
    system->archives.clear();
    system->remembered.clear();
    system->withoutArchive.clear();
}

void ArchiveConfigure(ArchiveSystem* system, const std::string& keyString,
                      const std::string& extension) {
    ArchiveCloseAll(system);
    system->keyString = keyString;
    system->extension = extension;
}

base::Result<Archive*> ArchiveOpen(ArchiveSystem* system, const std::string& path) {
    for (const auto& open : system->archives) {
        if (open->path == path) {
            ++open->useCount;
            return open.get();
        }
    }
    if (system->archives.size() >= system->maxArchives) {
        // Archives nothing uses any more make room; those in use stay.
        auto& list = system->archives;
        for (const auto& open : list) {
            if (open->useCount == 0) Forget(system, open.get());
        }
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& open) { return open->useCount == 0; }),
                   list.end());
        if (list.size() >= system->maxArchives) return base::Fail("too many archives open");
    }
    auto archive = std::make_shared<Archive>();
    archive->path = path;
    archive->keyString = system->keyString;
    archive->key12 = ArchiveKey12(system->keyString);
    archive->key32 = ArchiveKey32(system->keyString);
    if (base::Result<void> loaded = LoadOrFindKept(archive.get()); !loaded) {
        return loaded.failure();
    }
    archive->useCount = 1;
    system->archives.push_back(std::move(archive));
    return system->archives.back().get();
}

void ArchiveRelease(Archive* archive) {
    if (archive != nullptr && archive->useCount > 0) --archive->useCount;
}
