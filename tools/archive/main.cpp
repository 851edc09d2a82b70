// zq-archive: packs a folder into an archive, lists and extracts one, and prints a file as the
// game would read it. Every failure is one line naming the file, and a non-zero exit.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "base/result.h"

namespace {

namespace fs = std::filesystem;

// Printed after every usage error, so a wrong command line always shows the accepted forms.
const char* const Usage =
    "usage: zq-archive pack [--version 1..7] [--key KEY] [--store] [--depfile FILE] OUT.dat "
    "FOLDER\n"
    "       zq-archive list [--key KEY] ARCHIVE\n"
    "       zq-archive cat [--key KEY] PATH\n"
    "       zq-archive extract [--key KEY] ARCHIVE FOLDER\n";

// Defaults are version 7 and the key built in as ZQ_ARCHIVE_KEY. Operands are the arguments that
// are not options, kept in the order given.
struct Options {
    std::string command;
    int version = 7;
    std::string key = ZQ_ARCHIVE_KEY;
    bool store = false;
    std::string depfile;
    std::vector<std::string> operands;
};

// Runtime failures exit with 1 and print one line in the form "zq-archive: FILE: MESSAGE".
int Fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "zq-archive: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Command-line mistakes exit with 2, distinct from runtime failures, and print the message
// followed by the usage text.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "zq-archive: %s\n%s", message.c_str(), Usage);
    return 2;
}

// The command must be argv[1]; options may come before or after operands. Pack-only options, and
// any option missing its value, fall through to "unknown option". For example, "list --store
// a.dat" fails on --store, and a trailing "--key" with nothing after it is also unknown.
bool ParseArguments(int argc, char** argv, Options* options, std::string* error) {
    if (argc < 2) {
        *error = "no command";
        return false;
    }
    options->command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--version" && hasValue && options->command == "pack") {
            const std::string value = argv[++i];
            // Exactly one digit from 1 to 7 is accepted, so "07" and "8" are both refused.
            if (value.size() != 1 || value[0] < '1' || value[0] > '7') {
                *error = "--version must be 1 to 7, not " + value;
                return false;
            }
            options->version = value[0] - '0';
        } else if (arg == "--key" && hasValue) {
            options->key = argv[++i];
            // The key must be 1 to 63 characters long.
            if (options->key.empty() || options->key.size() > 63) {
                *error = "--key must be 1 to 63 characters";
                return false;
            }
        } else if (arg == "--store" && options->command == "pack") {
            options->store = true;
        } else if (arg == "--depfile" && hasValue && options->command == "pack") {
            options->depfile = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            // A lone "-" has size 1, so it is taken as an operand rather than an option.
            options->operands.push_back(arg);
        }
    }
    return true;
}

// Reading to the end sets eof and fail on the stream, so only bad() marks a real read error. A
// file that cannot be opened returns false before anything is read.
bool ReadWhole(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The data goes to PATH.tmp first and is renamed over the target only after a successful flush, so
// a failed write leaves any existing target untouched. The inner block closes the stream before
// the rename. If the rename fails, the temporary file is removed and false is returned.
bool WriteWhole(const fs::path& path, const void* data, size_t size) {
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

// Make-style dependencies: the archive depends on every file packed and every folder walked,
// so adding or removing a file also packs again.
bool WriteDepfile(const std::string& depfile, const std::string& out,
                  const std::vector<std::string>& inputs) {
    auto escape = [](const std::string& s) {
        std::string e;
        for (char c : s) {
            if (c == ' ' || c == '#' || c == '\\') e += '\\';
            if (c == '$') e += '$';
            e += c;
        }
        return e;
    };
    // Produces "OUT: \" and then one input per continued line, each indented by two spaces.
    std::string text = escape(out) + ":";
    for (const std::string& input : inputs) text += " \\\n  " + escape(input);
    text += "\n";
    return WriteWhole(depfile, text.data(), text.size());
}

int Pack(const Options& options) {
    if (options.operands.size() != 2) return UsageError("pack needs OUT.dat and FOLDER");
    const std::string& out = options.operands[0];
    const fs::path folder = options.operands[1];
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(folder.string(), "not a folder");
    std::vector<fs::path> files;
    std::vector<std::string> walked{folder.string()};
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            walked.push_back(it->path().string());
        } else if (it->is_regular_file(ec)) {
            files.push_back(it->path());
        }
    }
    if (ec) return Fail(folder.string(), "cannot be read: " + ec.message());
    // Sorting makes the member order, and so the archive bytes, independent of the order in which
    // the directory walk returns entries.
    std::sort(files.begin(), files.end());
    std::vector<ArchiveInput> inputs;
    for (const fs::path& file : files) {
        ArchiveInput input;
        // Members are stored under paths relative to FOLDER with forward slashes. For example,
        // FOLDER "data" and file "data/map_t/area01.fmf" give "map_t/area01.fmf".
        input.path = file.lexically_relative(folder).generic_string();
        if (!ReadWhole(file, &input.data)) return Fail(file.string(), "cannot be read");
        inputs.push_back(std::move(input));
        walked.push_back(file.string());
    }
    ArchiveWriteOptions write;
    write.version = options.version;
    write.keyString = options.key;
    write.store = options.store;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ArchiveWrite(inputs, write, &bytes, &error)) return Fail(folder.string(), error);
    // The archive is written before the depfile, and a depfile is written only when --depfile was
    // given.
    if (!WriteWhole(out, bytes.data(), bytes.size())) return Fail(out, "cannot be written");
    if (!options.depfile.empty() && !WriteDepfile(options.depfile, out, walked)) {
        return Fail(options.depfile, "cannot be written");
    }
    return 0;
}

// The archive, opened under the options' key.
base::Result<Archive*> OpenForReading(ArchiveSystem* system, const Options& options,
                                      const std::string& path) {
    // The key must be set on the system before ArchiveOpen, since opening reads the archive under
    // it.
    system->keyString = options.key;
    return ArchiveOpen(system, path);
}

int List(const Options& options) {
    if (options.operands.size() != 1) return UsageError("list needs ARCHIVE");
    ArchiveSystem system;
    base::Result<Archive*> opened = OpenForReading(&system, options, options.operands[0]);
    if (!opened) return Fail(options.operands[0], opened.error());
    Archive* archive = *opened;
    std::vector<ArchiveListing> files;
    // The listing is printed even when the tables prove damaged; the damage is reported
    // afterwards, with exit 1.
    const bool sound = ArchiveList(*archive, &files);
    const uint64_t stored = StoredSize(archive->header.version);
    std::printf("version %d, code page %u, %zu files\n", archive->header.version, archive->codePage,
                files.size());
    for (const ArchiveListing& file : files) {
        const ArchiveEntry& e = file.member.entry;
        // A member whose packedSize equals StoredSize for the archive's version counts as stored,
        // and its plain size is printed in both columns.
        const bool compressed = e.packedSize != stored;
        std::printf("%10llu %10llu  %-10s  %s\n", static_cast<unsigned long long>(e.plainSize),
                    static_cast<unsigned long long>(compressed ? e.packedSize : e.plainSize),
                    compressed ? "compressed" : "stored", file.path.c_str());
    }
    return sound ? 0 : Fail(options.operands[0], "archive tables damaged");
}

// A member's path as a relative path that stays inside the output folder.
bool SafeRelative(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

int Extract(const Options& options) {
    if (options.operands.size() != 2) return UsageError("extract needs ARCHIVE and FOLDER");
    ArchiveSystem system;
    const std::string& path = options.operands[0];
    base::Result<Archive*> opened = OpenForReading(&system, options, path);
    if (!opened) return Fail(path, opened.error());
    Archive* archive = *opened;
    std::vector<ArchiveListing> files;
    if (!ArchiveList(*archive, &files)) return Fail(path, "archive tables damaged");
    // Members are handled one at a time, so if a later member fails, the files already written
    // stay in the output folder.
    for (const ArchiveListing& file : files) {
        if (!SafeRelative(file.path))
            return Fail(path, "member path leaves the folder: " + file.path);
        std::unique_ptr<AssetFile> member = ArchiveOpenMember(archive, file.member);
        if (!member) return Fail(path, "member damaged: " + file.path);
        // The whole member is read at once; a short read counts as damage rather than writing a
        // truncated file.
        std::vector<uint8_t> bytes(member->size);
        if (AssetRead(member.get(), bytes.data(), bytes.size()) !=
            static_cast<int64_t>(bytes.size())) {
            return Fail(path, "member cut short: " + file.path);
        }
        const fs::path target = fs::path(options.operands[1]) / file.path;
        std::error_code ec;
        // Errors from creating folders are ignored here; if the folder is missing, WriteWhole
        // fails and that failure is reported.
        fs::create_directories(target.parent_path(), ec);
        if (!WriteWhole(target, bytes.data(), bytes.size())) {
            return Fail(target.string(), "cannot be written");
        }
    }
    return 0;
}

// PATH is first tried as a location inside an archive; ArchiveLocate also yields the member's
// inner path. If no archive holds it, the path is opened as a plain file, as the game would read
// it.
int Cat(const Options& options) {
    if (options.operands.size() != 1) return UsageError("cat needs PATH");
    const std::string& path = options.operands[0];
    ArchiveSystem system;
    system.keyString = options.key;
    std::string inner;
    Archive* archive = ArchiveLocate(&system, path, &inner);
    std::unique_ptr<AssetFile> file;
    if (archive != nullptr) {
        ArchiveMember member;
        if (ArchiveFind(*archive, inner, &member)) {
            file = ArchiveOpenMember(archive, member);
            ArchiveRelease(archive);
            if (!file) return Fail(path, "damaged in its archive " + archive->path);
        } else {
            ArchiveRelease(archive);
        }
    }
    if (!file) {
        base::Result<std::unique_ptr<AssetFile>> plain = OpenPlainAsset(path);
        if (!plain) return Fail(path, plain.error());
        file = std::move(plain.value());
    }
    if (!file) return Fail(path, "in no archive and no such file");
    // The file is copied to standard output in 64 KiB chunks, and each chunk is checked for a full
    // write.
    std::vector<uint8_t> buffer(1 << 16);
    int64_t got;
    while ((got = AssetRead(file.get(), buffer.data(), buffer.size())) > 0) {
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), stdout) !=
            static_cast<size_t>(got)) {
            return Fail("standard output", "cannot be written");
        }
    }
    return std::fflush(stdout) == 0 ? 0 : Fail("standard output", "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    // A bad command line exits with 2 before any file is touched; each command then returns its
    // own exit code.
    if (!ParseArguments(argc, argv, &options, &error)) return UsageError(error);
    if (options.command == "pack") return Pack(options);
    if (options.command == "list") return List(options);
    if (options.command == "cat") return Cat(options);
    if (options.command == "extract") return Extract(options);
    return UsageError("unknown command " + options.command);
}
