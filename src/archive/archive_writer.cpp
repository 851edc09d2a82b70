// Layout written: header, data area, then the table block (names, file table, directory table).
// The file table holds the root's own entry first and then each directory's children
// contiguously, directories in breadth-first order, as the directory entries require.
#include "archive/archive_writer.h"

#include <algorithm>
#include <deque>
#include <map>

#include "archive/archive_format.h"
#include "archive/archive_keys.h"
#include "archive/archive_names.h"
#include "archive/lz_codec.h"

namespace {

// Written as the attribute of every file entry; directories get DirectoryAttribute instead.
constexpr uint64_t FileAttribute = 0x20;

// A node of the tree built from the inputs before layout. A child's map key is its search form
// plus '\1' for a file or '\0' for a directory. A file and a directory of one name can therefore
// coexist, while names differing only in a-z case collide. The map's order is the order children
// are written.
struct Node {
    std::string name;  // in the archive's code page
    bool directory = false;
    const ArchiveInput* input = nullptr;
    std::map<std::string, Node> children;  // by search form, then kind
    std::vector<std::string> keyNames;     // for the version 7 key: innermost first, root excluded
};

// Sets error only when one is given. It always returns false, so callers can return its result.
bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// Splits on '/' only and keeps empty parts: "a//b" gives "a", "", "b", and a trailing '/' or an
// empty path yields an empty part. AddFile refuses empty parts.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Reuses an existing directory node for each part, or creates one. The last part becomes a file
// node, and a file with the same search form already there is a duplicate. A node holds its input
// by pointer, so the inputs must outlive the tree.
bool AddFile(Node* root, uint32_t codePage, const ArchiveInput& input, std::string* error) {
    const std::vector<std::string> parts = SplitPath(input.path);
    Node* at = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string name;
        // The reader treats '\' as a separator and resolves "." and "..", so such parts could not
        // be found again.
        if (parts[i].empty() || parts[i] == "." || parts[i] == ".." ||
            parts[i].find('\\') != std::string::npos) {
            return Fail(error, "unusable member path: " + input.path);
        }
        if (!ToCodePage(codePage, parts[i], &name)) {
            return Fail(error, "name not representable in code page " + std::to_string(codePage) +
                                   ": " + input.path);
        }
        const std::string search = SearchForm(codePage, name);
        const std::string key = search + (last ? '\1' : '\0');
        auto found = at->children.find(key);
        if (found != at->children.end()) {
            if (last) return Fail(error, "two members of one path: " + input.path);
            at = &found->second;
            continue;
        }
        Node node;
        node.name = name;
        node.directory = !last;
        node.input = last ? &input : nullptr;
        // keyNames puts the node's own search form first, then its parent's list. For example,
        // "a/b.txt" gives the file ["B.TXT", "A"].
        node.keyNames.push_back(search);
        node.keyNames.insert(node.keyNames.end(), at->keyNames.begin(), at->keyNames.end());
        // Pointers into a std::map stay valid while later children are inserted.
        at = &at->children.emplace(key, std::move(node)).first->second;
    }
    return true;
}

// The names, files and dirs regions are later joined into the table block. Entry and directory
// offsets are therefore byte offsets within their own tables.
struct Layout {
    int version;
    uint32_t codePage;
    std::vector<uint8_t> names;
    std::vector<uint8_t> files;
    std::vector<uint8_t> dirs;
    std::vector<uint8_t> data;
};

// The returned offset into the name area becomes the entry's nameOffset; the root's empty name is
// at 0.
uint64_t AddName(Layout* layout, const std::string& name) {
    const uint64_t offset = layout->names.size();
    const std::string record = NameRecord(layout->codePage, name);
    layout->names.insert(layout->names.end(), record.begin(), record.end());
    return offset;
}

// Appends a member's stored or compressed bytes, scrambled, to the data area.
void AddData(Layout* layout, const ArchiveWriteOptions& options, const Key12& key12,
             const Node& node, ArchiveEntry* entry) {
    const std::vector<uint8_t>& plain = node.input->data;
    std::vector<uint8_t> bytes;
    bool compressed = false;
    // Compression is used from version 2 on, never for empty members or under options.store. It is
    // kept only when strictly smaller, so a member that does not shrink is stored plain.
    if (!options.store && layout->version >= 2 && !plain.empty()) {
        bytes = LzEncode(plain.data(), plain.size());
        compressed = bytes.size() < plain.size();
    }
    if (!compressed) bytes = plain;
    entry->dataOffset = layout->data.size();
    entry->plainSize = plain.size();
    // Stored members record StoredSize(version) as their packed size, not their length.
    entry->packedSize = compressed ? bytes.size() : StoredSize(layout->version);
    // Both forms start at key position plainSize in versions 5 to 7: stored bytes then follow
    // their position in the file, and a compressed run is one piece.
    const uint64_t position =
        layout->version <= 4 ? HeaderSize(layout->version) + entry->dataOffset : entry->plainSize;
    if (layout->version == 7) {
        // Version 7 scrambles each member under its own key, made from the key string and its path
        // names.
        const Key32 key = FileKey32(options.keyString, node.keyNames);
        ArchiveXor(bytes.data(), bytes.size(), key.data(), key.size(), position);
    } else {
        ArchiveXor(bytes.data(), bytes.size(), key12.data(), key12.size(), position);
    }
    layout->data.insert(layout->data.end(), bytes.begin(), bytes.end());
}

}  // namespace

bool ArchiveWrite(const std::vector<ArchiveInput>& inputs, const ArchiveWriteOptions& options,
                  std::vector<uint8_t>* out, std::string* error) {
    const int version = options.version;
    if (version < ArchiveMinVersion || version > ArchiveMaxVersion) {
        return Fail(error, "archive version must be 1 to 7");
    }
    // Versions below 4 always use DefaultCodePage and ignore options.codePage. Later versions use
    // 65001 unless a nonzero page is given.
    Layout layout{version, version < 4 ? DefaultCodePage : 65001, {}, {}, {}, {}};
    if (options.codePage != 0 && version >= 4) layout.codePage = options.codePage;
    const Key12 key12 = options.fallbackKey ? FallbackKey12 : ArchiveKey12(options.keyString);
    const Key32 key32 = ArchiveKey32(options.keyString);

    Node root;
    root.directory = true;
    for (const ArchiveInput& input : inputs) {
        if (!AddFile(&root, layout.codePage, input, error)) return false;
    }

    const uint64_t entrySize = EntrySize(version), dirSize = DirSize(version);
    // entries[0] is the root's own entry with an empty name, and dirs[0] is the root directory.
    std::vector<ArchiveEntry> entries(1);
    entries[0].nameOffset = AddName(&layout, "");
    entries[0].attributes = DirectoryAttribute;
    std::vector<ArchiveDir> dirs(1);
    // Breadth-first order appends each directory's children contiguously when it leaves the queue.
    // For example, two root children take entries 1 and 2, so firstEntryOffset becomes 1 *
    // entrySize.
    std::deque<std::pair<const Node*, size_t>> queue{{&root, 0}};
    while (!queue.empty()) {
        const auto [node, dirIndex] = queue.front();
        queue.pop_front();
        dirs[dirIndex].childCount = node->children.size();
        dirs[dirIndex].firstEntryOffset = entries.size() * entrySize;
        for (const auto& [key, child] : node->children) {
            ArchiveEntry entry;
            entry.nameOffset = AddName(&layout, child.name);
            if (child.directory) {
                entry.attributes = DirectoryAttribute;
                entry.dataOffset = dirs.size() * dirSize;
                // The new record starts with the byte offset its own entry is about to take and
                // its parent directory's offset. Its child count and first-child offset are set
                // when the queue reaches it.
                dirs.push_back({entries.size() * entrySize, dirIndex * dirSize, 0, 0});
                queue.emplace_back(&child, dirs.size() - 1);
            } else {
                entry.attributes = FileAttribute;
                AddData(&layout, options, key12, child, &entry);
            }
            entries.push_back(entry);
        }
    }
    for (const ArchiveEntry& entry : entries) AppendEntry(&layout.files, version, entry);
    for (const ArchiveDir& dir : dirs) AppendDir(&layout.dirs, version, dir);

    ArchiveHeader header;
    header.version = static_cast<uint16_t>(version);
    header.dataAreaOffset = HeaderSize(version);
    // The table block follows the data area, so its offset depends on every member's stored size.
    header.tableBlockOffset = header.dataAreaOffset + layout.data.size();
    // File and directory table offsets are relative to the table block, which starts with the
    // names.
    header.fileTableOffset = layout.names.size();
    header.dirTableOffset = header.fileTableOffset + layout.files.size();
    header.tableBlockSize = header.dirTableOffset + layout.dirs.size();
    header.codePage = layout.codePage;
    // Before version 6 the table block must start below 4 GiB. Every version holds its size to 32
    // bits.
    const uint64_t limit = version >= 6 ? ~uint64_t{0} : 0xFFFFFFFFu;
    if (header.tableBlockOffset >= limit || header.tableBlockSize > 0xFFFFFFFFu) {
        return Fail(error, "contents too large for archive version " + std::to_string(version));
    }

    std::vector<uint8_t> block = layout.names;
    block.insert(block.end(), layout.files.begin(), layout.files.end());
    block.insert(block.end(), layout.dirs.begin(), layout.dirs.end());
    std::vector<uint8_t> head = EncodeHeader(header);
    // This matches Load's unscrambling: version 7 uses key32 from position 0 for both. Other
    // versions use key12, with the header from 0 and the table block from its file offset up to
    // version 4, else from 0.
    if (version == 7) {
        ArchiveXor(head.data(), head.size(), key32.data(), key32.size(), 0);
        ArchiveXor(block.data(), block.size(), key32.data(), key32.size(), 0);
    } else {
        ArchiveXor(head.data(), head.size(), key12.data(), key12.size(), 0);
        ArchiveXor(block.data(), block.size(), key12.data(), key12.size(),
                   version <= 4 ? header.tableBlockOffset : 0);
    }
    // Replaces any earlier contents of out rather than appending to them.
    out->clear();
    out->insert(out->end(), head.begin(), head.end());
    out->insert(out->end(), layout.data.begin(), layout.data.end());
    out->insert(out->end(), block.begin(), block.end());
    return true;
}
