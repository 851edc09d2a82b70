// Members by inner path, and the walk over every member for listing. Counts and offsets come
// from the archive's own tables, so every step is checked against the block and every walk is
// bounded by what the block can hold.
#include <cstring>
#include <set>

#include "archive/archive_names.h"
#include "archive/archive_reader.h"

namespace {

// Bounds-checked views of one archive's table block: every reader returns false instead of reading
// outside the block, so damaged offsets end a lookup rather than the process.
struct Tables {
    const Archive& archive;
    int version() const { return archive.header.version; }

    // For unsigned values, offset <= ~base holds exactly when base + offset does not wrap past
    // 2^64, so the sum handed to ReadDir is the real position; ReadDir then checks that the record
    // fits.
    bool Dir(uint64_t offset, ArchiveDir* dir) const {
        return offset <= ~archive.header.dirTableOffset &&
               ReadDir(archive.table, version(), archive.header.dirTableOffset + offset, dir);
    }
    bool Entry(uint64_t offset, ArchiveEntry* entry) const {
        return offset <= ~archive.header.fileTableOffset &&
               ReadEntry(archive.table, version(), archive.header.fileTableOffset + offset, entry);
    }
    // The k-th child entry of a directory.
    bool Child(const ArchiveDir& dir, uint64_t k, ArchiveEntry* entry) const {
        const uint64_t step = EntrySize(version());
        // Capping k at the number of entries the block could hold keeps k * step from overflowing;
        // the comparison below catches firstEntryOffset + k * step wrapping around.
        if (k > archive.table.size() / step) return false;
        const uint64_t offset = dir.firstEntryOffset + k * step;
        return offset >= dir.firstEntryOffset && Entry(offset, entry);
    }
    // Upper bound on how many entries or levels a sound table can have.
    uint64_t Bound() const { return archive.table.size() / DirSize(version()) + 1; }

    // The unit count and stored sum are compared before the bytes, so memcmp runs only on names
    // that already agree on both.
    bool Matches(const ArchiveEntry& entry, const NameKey& key) const {
        NameView name;
        return ReadName(archive.table, entry.nameOffset, &name) && name.units == key.units &&
               name.sum == key.sum &&
               std::memcmp(name.search, key.padded.data(), key.padded.size()) == 0;
    }
    // The first child with or without the directory bit whose name matches.
    bool FindChild(const ArchiveDir& dir, const NameKey& key, bool directory,
                   ArchiveEntry* found) const {
        // An unreadable child ends the search with false even if a later child would match, so a
        // damaged directory fails the lookup instead of quietly skipping entries.
        for (uint64_t k = 0; k < dir.childCount; ++k) {
            ArchiveEntry entry;
            if (!Child(dir, k, &entry)) return false;
            if (((entry.attributes & DirectoryAttribute) != 0) == directory &&
                Matches(entry, key)) {
                *found = entry;
                return true;
            }
        }
        return false;
    }
    // Both name forms are units * 4 bytes long, the search form first in the record and the
    // written form after it; TrimPadding drops the zero padding.
    bool SearchName(const ArchiveEntry& entry, std::string* name) const {
        NameView view;
        if (!ReadName(archive.table, entry.nameOffset, &view)) return false;
        *name =
            TrimPadding(archive.codePage,
                        std::string(reinterpret_cast<const char*>(view.search), view.units * 4u));
        return true;
    }
    bool WrittenName(const ArchiveEntry& entry, std::string* name) const {
        NameView view;
        if (!ReadName(archive.table, entry.nameOffset, &view)) return false;
        *name =
            TrimPadding(archive.codePage,
                        std::string(reinterpret_cast<const char*>(view.written), view.units * 4u));
        return true;
    }
    // Search-form names of the directory at `dirOffset` and its ancestors, root excluded.
    bool DirNames(uint64_t dirOffset, std::vector<std::string>* names) const {
        // The loop runs at most Bound() times, one more than the directory records the block can
        // hold, so a parent chain that loops ends with false instead of running forever. Names are
        // pushed innermost first, the order FileKey32 takes.
        for (uint64_t level = 0; level < Bound(); ++level) {
            ArchiveDir dir;
            if (!Dir(dirOffset, &dir)) return false;
            if (dir.parentOffset == NoParent) return true;
            ArchiveEntry self;
            std::string name;
            if (!Entry(dir.selfEntryOffset, &self) || !SearchName(self, &name)) return false;
            names->push_back(name);
            dirOffset = dir.parentOffset;
        }
        return false;
    }
};

// The inner path's components in the code page, split at whole separator characters.
std::vector<std::string> Components(uint32_t codePage, const std::string& path) {
    // Starting with one empty part lets every separator open a new one: "a/b" gives {"a","b"},
    // "/a" gives {"","a"}, "a/" gives {"a",""} and an empty path gives {""}.
    std::vector<std::string> parts(1);
    const auto* p = reinterpret_cast<const uint8_t*>(path.data());
    for (size_t i = 0; i < path.size();) {
        const size_t n = CharBytes(codePage, p + i, path.size() - i);
        if (IsSeparator(codePage, p + i, path.size() - i)) {
            parts.emplace_back();
        } else {
            parts.back().append(path, i, n);
        }
        i += n;
    }
    return parts;
}

}  // namespace

bool ArchiveFind(const Archive& archive, const std::string& innerPath, ArchiveMember* member) {
    const Tables tables{archive};
    const uint32_t codePage = archive.codePage;
    std::string path, dot, dotDot;
    // The dot names are converted too, so they compare byte for byte with parts in the same
    // encoding.
    if (!ToCodePage(codePage, innerPath, &path) || !ToCodePage(codePage, ".", &dot) ||
        !ToCodePage(codePage, "..", &dotDot)) {
        return false;
    }
    const std::vector<std::string> parts = Components(codePage, path);
    uint64_t dirOffset = 0;
    ArchiveDir dir;
    if (!tables.Dir(dirOffset, &dir)) return false;
    // Every part but the last names a directory; dirOffset and dir are kept in step by rereading
    // dir after each part.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        // A leading empty part, from a leading separator, means the root; an empty part further
        // in, from a doubled separator, leaves the directory unchanged.
        if (part.empty()) {
            if (i == 0) dirOffset = 0;
        } else if (part == dotDot) {
            if (dir.parentOffset == NoParent) return false;
            dirOffset = dir.parentOffset;
        } else if (part != dot) {
            ArchiveEntry sub;
            if (!tables.FindChild(dir, MakeNameKey(codePage, part), true, &sub)) return false;
            // A directory entry's dataOffset is the offset of its record in the directory table.
            dirOffset = sub.dataOffset;
        }
        if (!tables.Dir(dirOffset, &dir)) return false;
    }
    const std::string& last = parts.back();
    ArchiveEntry file;
    // An empty last part, from an empty path or one ending in a separator, names no file.
    if (last.empty() || !tables.FindChild(dir, MakeNameKey(codePage, last), false, &file)) {
        return false;
    }
    member->entry = file;
    member->keyNames.clear();
    std::string name;
    if (!tables.SearchName(file, &name)) return false;
    member->keyNames.push_back(name);
    // keyNames ends up as the file's search name followed by its directories from the innermost
    // outwards, taken from the directory actually reached: "a/../b/f" gives the names of f and b.
    return tables.DirNames(dirOffset, &member->keyNames);
}

bool ArchiveList(const Archive& archive, std::vector<ArchiveListing>* files) {
    const Tables tables{archive};
    struct Pending {
        uint64_t dirOffset;
        std::string prefix;
    };
    // Depth-first walk starting at the root record (offset 0), each pending directory carrying its
    // UTF-8 path prefix.
    std::vector<Pending> stack{{0, ""}};
    // A directory offset popped a second time, whether from a loop or from two entries pointing at
    // one directory, is skipped and marks the listing as not intact.
    std::set<uint64_t> seen;
    bool intact = true;
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        ArchiveDir dir;
        if (!seen.insert(at.dirOffset).second || !tables.Dir(at.dirOffset, &dir)) {
            intact = false;
            continue;
        }
        std::vector<std::string> dirNames;
        // Files are still listed when the ancestor names cannot all be read; only intact is
        // cleared.
        if (!tables.DirNames(at.dirOffset, &dirNames)) intact = false;
        std::vector<Pending> subdirs;
        for (uint64_t k = 0; k < dir.childCount; ++k) {
            ArchiveEntry entry;
            std::string written, utf8, search;
            if (!tables.Child(dir, k, &entry) || !tables.WrittenName(entry, &written) ||
                !tables.SearchName(entry, &search)) {
                intact = false;
                // A bad child ends this directory's remaining children, but the subdirectories
                // found before it are still walked.
                break;
            }
            // A written name that does not convert to UTF-8 is used as raw bytes.
            if (!FromCodePage(archive.codePage, written, &utf8)) utf8 = written;
            if (entry.attributes & DirectoryAttribute) {
                subdirs.push_back({entry.dataOffset, at.prefix + utf8 + "/"});
                continue;
            }
            ArchiveListing listing{at.prefix + utf8, {entry, {search}}};
            listing.member.keyNames.insert(listing.member.keyNames.end(), dirNames.begin(),
                                           dirNames.end());
            files->push_back(std::move(listing));
        }
        // Pushing in reverse makes the first subdirectory the next one popped, so subdirectories
        // are walked in table order and each directory's own files come before theirs.
        stack.insert(stack.end(), subdirs.rbegin(), subdirs.rend());
    }
    // False when anything was skipped; files still holds everything that could be read.
    return intact;
}
