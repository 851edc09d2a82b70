// Reading archives: opening them (with their use counts and the limit on open archives),
// finding members by inner path, finding the archive for a path, and opening a file by path
// through its archive or, failing that, as the plain file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_keys.h"
#include "base/result.h"

constexpr size_t MaxOpenArchives = 4096;

// The packed bytes of a compressed member, read here before they are decoded. Kept between opens:
// a fresh buffer would cost a page fault per page of every member at start-up. It grows without
// being cleared (the read fills it), since a vector's resize would zero the growth each time a
// large member follows a small one.
struct PackedScratch {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t capacity = 0;
};

// Shared by the files open inside it, so closing the archives never leaves a file without one.
struct Archive : std::enable_shared_from_this<Archive> {
    std::string path;  // the file as found on disk; archives are found again by it
    ArchiveHeader header;
    uint32_t codePage = 0;
    std::vector<uint8_t> table;  // the table block, unscrambled
    Key12 key12{};               // the derived key, or the fallback key when that made the magic
    Key32 key32{};
    std::string keyString;
    int useCount = 0;
    PackedScratch packedScratch;
    // The file's identity as its readers' caches name it (path, size, modification time), taken
    // once, when a member is first kept: the table read at opening fixes what the members are.
    std::string identity;
};

struct RememberedFolder {
    std::string folder;
    Archive* archive = nullptr;
};

struct ArchiveSystem {
    std::string keyString;
    std::string extension = "dat";
    size_t maxArchives = MaxOpenArchives;
    std::vector<std::shared_ptr<Archive>> archives;
    // The folders (absolute, upper case) searches found archives for, each with its archive: a game
    // reads from a few archives in turn, and each search walks every component of the path.
    std::vector<RememberedFolder> remembered;
    // The folders (absolute, upper case) a search found no archive file for: every asset's search
    // walks the same folders above the data folder, and each look for an archive there reads the
    // whole folder listing.
    std::vector<std::string> withoutArchive;
};

// New key or extension; every archive opened under the old ones is closed.
void ArchiveConfigure(ArchiveSystem* system, const std::string& keyString,
                      const std::string& extension);
// Closes every archive; files still open inside them keep theirs until they close.
void ArchiveCloseAll(ArchiveSystem* system);

// The archive at this path with one more use (never nullptr), or a failure with a short reason
// when the file is missing, is not an archive under the system's key (nor the fallback key), is of
// a later version, or has a table block that cannot be read.
base::Result<Archive*> ArchiveOpen(ArchiveSystem* system, const std::string& path);
void ArchiveRelease(Archive* archive);

// A member found by its inner path.
struct ArchiveMember {
    ArchiveEntry entry;
    // Search-form names of the member and its enclosing directories, innermost first, root
    // excluded: what version 7's per-file key is made from.
    std::vector<std::string> keyNames;
};
// `innerPath` is UTF-8; '/' and '\' separate; "." and ".." work. False when no file (directories
// do not count) of that path is in the archive.
bool ArchiveFind(const Archive& archive, const std::string& innerPath, ArchiveMember* member);

// Every file of the archive with its path (UTF-8, '/'-separated), depth first in table order.
struct ArchiveListing {
    std::string path;
    ArchiveMember member;
};
// False when the tables are damaged; what was found until then is still listed.
bool ArchiveList(const Archive& archive, std::vector<ArchiveListing>* files);

struct AssetOpenProblem;
// The archive a path lies in, with one more use, and the path within it; nullptr when none. An
// archive file that is there but cannot be read is skipped; `problem` (when given) then names the
// first such file and its reason.
Archive* ArchiveLocate(ArchiveSystem* system, const std::string& path, std::string* innerPath,
                       AssetOpenProblem* problem = nullptr);
// The file on disk for an absolute path whose components may differ in case from the names in
// their folders; "" when some component matches nothing.
std::string FindIgnoringCase(const std::string& absolutePath);

// An open file: a plain file, a stored member read piece by piece, or a compressed member
// decoded whole at open.
struct AssetFile {
    int fd = -1;
    std::shared_ptr<Archive> archive;  // holds a use of it while open
    std::vector<uint8_t> contents;
    bool decoded = false;
    uint64_t base = 0;  // file offset of a stored member's first byte
    int version = 0;
    Key32 key{};  // the member's key (its first 12 bytes in versions 1 to 6)
    size_t keyLength = 0;
    uint64_t size = 0;
    uint64_t position = 0;
    bool eof = false;

    AssetFile() = default;
    AssetFile(const AssetFile&) = delete;
    AssetFile& operator=(const AssetFile&) = delete;
    ~AssetFile();
};

// Opens a member of an open archive (adding a use of it). nullptr when its data lies outside the
// archive file or its compressed form does not decode.
std::unique_ptr<AssetFile> ArchiveOpenMember(Archive* archive, const ArchiveMember& member);
// A plain file by its path: nullptr when there is none, a failure with the reason when something
// is there but is not a readable regular file of at most maxSize bytes.
base::Result<std::unique_ptr<AssetFile>> OpenPlainAsset(const std::string& path,
                                                        uint64_t maxSize = ~uint64_t{0});
// Why an open by path failed, when it is more than a missing file, in words for a message.
struct AssetOpenProblem {
    std::string where;  // "map_t.dat: area01.fmf" for a member, else the path
    std::string what;   // "is damaged", "is larger than ..."; "" when the file is only missing
};

// The member when the path's archive holds it, else the plain file; nullptr when neither opens.
// A member that is found but fails to open fails the whole open. A file (or member) of more than
// maxSize bytes is refused before any of it is read. `problem`, when given, says what failed.
std::unique_ptr<AssetFile> ArchiveAwareOpen(ArchiveSystem* system, const std::string& path,
                                            uint64_t maxSize = ~uint64_t{0},
                                            AssetOpenProblem* problem = nullptr);
// A path as messages show it: relative to the working folder when it lies inside it.
std::string ShownFromWorkingFolder(const std::string& path);
// How messages name a member of an archive: the archive's path as seen from the working folder
// (the path itself when it lies elsewhere), a colon, and the member's path inside it.
std::string ArchiveMemberName(const Archive& archive, const std::string& innerPath);

// Bytes read; 0 at the end (which sets eof) or on failure.
int64_t AssetRead(AssetFile* file, void* buffer, uint64_t size);
// whence: SEEK_SET, SEEK_CUR or SEEK_END. False (position unchanged) outside 0..size.
bool AssetSeek(AssetFile* file, int64_t offset, int whence);
