// Archive members against the usual alternatives, in one run: LzDecode beside zlib's inflate of
// the same data compressed at zlib's best ratio and beside memcpy of the output size, on the
// game's own assets and on a larger mixed corpus (the assets, the game's executable and text);
// our compressed size beside zlib -9's; and the boot frame's asset loads from the archives
// against the same loads from the plain folders. A summary of the ratios prints at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/lz_codec.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const AssetFolders[] = {"grp_t", "se_t", "map_t", "adt_t"};

fs::path GameDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "game"; }

Bytes ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Member {
    Bytes plain;
    Bytes lz;
    Bytes zlib;
};

struct Corpus {
    std::vector<Member> members;
    size_t plainBytes = 0, lzBytes = 0, zlibBytes = 0;
};

void Add(Corpus* corpus, Bytes plain) {
    if (plain.empty()) return;
    Member m;
    m.lz = LzEncode(plain.data(), plain.size());
    uLongf bound = compressBound(plain.size());
    m.zlib.resize(bound);
    compress2(m.zlib.data(), &bound, plain.data(), plain.size(), Z_BEST_COMPRESSION);
    m.zlib.resize(bound);
    corpus->plainBytes += plain.size();
    corpus->lzBytes += m.lz.size();
    corpus->zlibBytes += m.zlib.size();
    m.plain = std::move(plain);
    corpus->members.push_back(std::move(m));
}

std::vector<fs::path> AssetFiles() {
    std::vector<fs::path> files;
    for (const char* folder : AssetFolders) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(GameDir() / folder, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Built once and never freed, so the summary printed at exit can still read them.
const Corpus& GameCorpus() {
    static const Corpus& corpus = *new Corpus([] {
        Corpus c;
        for (const fs::path& file : AssetFiles()) Add(&c, ReadFileBytes(file));
        return c;
    }());
    return corpus;
}

// The assets, the game's executable, and C++ library headers as text, in 1 MiB pieces.
const Corpus& MixedCorpus() {
    static const Corpus& corpus = *new Corpus([] {
        Bytes all;
        for (const fs::path& file : AssetFiles()) {
            const Bytes b = ReadFileBytes(file);
            all.insert(all.end(), b.begin(), b.end());
        }
        const Bytes program = ReadFileBytes(GameDir() / "zq");
        all.insert(all.end(), program.begin(), program.end());
        std::vector<fs::path> headers;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator("/usr/include/c++", ec)) {
            if (entry.is_regular_file()) headers.push_back(entry.path());
        }
        std::sort(headers.begin(), headers.end());
        size_t text = 0;
        for (const fs::path& header : headers) {
            if (text > (size_t{6} << 20)) break;
            const Bytes b = ReadFileBytes(header);
            all.insert(all.end(), b.begin(), b.end());
            text += b.size();
        }
        Corpus c;
        for (size_t at = 0; at < all.size(); at += size_t{1} << 20) {
            const size_t n = std::min(all.size() - at, size_t{1} << 20);
            Add(&c, Bytes(all.begin() + at, all.begin() + at + n));
        }
        return c;
    }());
    return corpus;
}

const Corpus& CorpusFor(int which) { return which == 0 ? GameCorpus() : MixedCorpus(); }
const char* CorpusName(int which) { return which == 0 ? "game" : "mixed"; }

// Nanoseconds per iteration of each timed benchmark, for the summary.
std::map<std::string, double>& Times() {
    static auto* times = new std::map<std::string, double>;
    return *times;
}

template <typename Body>
void Timed(benchmark::State& state, const std::string& name, Body body) {
    // CPU time, as the other benchmarks report: the machine is shared.
    timespec start, stop;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    for (auto _ : state) body();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &stop);
    const double ns = (stop.tv_sec - start.tv_sec) * 1e9 + (stop.tv_nsec - start.tv_nsec);
    if (state.iterations() > 0) Times()[name] = ns / static_cast<double>(state.iterations());
}

void LzDecodeBench(benchmark::State& state) {
    const Corpus& corpus = CorpusFor(static_cast<int>(state.range(0)));
    Bytes out(size_t{1} << 24);
    Timed(state, std::string("lz/") + CorpusName(static_cast<int>(state.range(0))), [&] {
        for (const Member& m : corpus.members) {
            if (LzDecode(m.lz.data(), m.lz.size(), out.data(), out.size()) < 0) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(out.data());
        }
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.plainBytes));
}

void InflateBench(benchmark::State& state) {
    const Corpus& corpus = CorpusFor(static_cast<int>(state.range(0)));
    Bytes out(size_t{1} << 24);
    Timed(state, std::string("inflate/") + CorpusName(static_cast<int>(state.range(0))), [&] {
        for (const Member& m : corpus.members) {
            uLongf size = out.size();
            if (uncompress(out.data(), &size, m.zlib.data(), m.zlib.size()) != Z_OK) state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.plainBytes));
}

void MemcpyBench(benchmark::State& state) {
    const Corpus& corpus = CorpusFor(static_cast<int>(state.range(0)));
    Bytes out(size_t{1} << 24);
    Timed(state, std::string("memcpy/") + CorpusName(static_cast<int>(state.range(0))), [&] {
        for (const Member& m : corpus.members) {
            std::memcpy(out.data(), m.plain.data(), m.plain.size());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.plainBytes));
}

// Every asset of the game loaded the way the boot frame loads it: pictures decoded, sounds
// parsed, the rest read through the file handles.
void BootLoadBench(benchmark::State& state) {
    const bool archives = state.range(0) != 0;
    const fs::path previous = fs::current_path();
    fs::current_path(GameDir());
    std::vector<std::string> paths;
    for (const fs::path& file : AssetFiles()) {
        paths.push_back(file.parent_path().filename().string() + "/" + file.filename().string());
    }
    if (archives && !fs::exists("se_t.dat")) state.SkipWithError("no archives in the game folder");
    plat::SelectBackend(plat::Backend::Headless);
    Bytes buffer;
    Timed(state, archives ? "boot/archives" : "boot/plain", [&] {
        plat::InitPlatform();
        plat::EnableArchives(archives ? 1 : 0);
        plat::SetArchiveExtension("dat");
        plat::SetArchiveKey(ZQ_ARCHIVE_KEY);
        for (const std::string& path : paths) {
            const std::string ext = path.substr(path.size() - 4);
            if (ext == ".png") {
                plat::FreeImage(plat::LoadImage(path.c_str(), 0));
            } else if (ext == ".wav") {
                plat::LoadSound(path.c_str(), 1, -1);
            } else {
                buffer.resize(static_cast<size_t>(std::max<int64_t>(plat::FileSize(path.c_str()), 0)));
                const int handle = plat::OpenFile(path.c_str(), 0);
                plat::ReadFile(buffer.data(), static_cast<int64_t>(buffer.size()), handle);
                plat::CloseFile(handle);
            }
        }
        plat::EndPlatform();
    });
    plat::EnableArchives(0);
    fs::current_path(previous);
}

BENCHMARK(LzDecodeBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BootLoadBench)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Prints after the run, whatever filter chose what ran.
struct Summary {
    ~Summary() {
        const auto& t = Times();
        auto ratio = [&](const std::string& a, const std::string& b) {
            const auto x = t.find(a), y = t.find(b);
            return x == t.end() || y == t.end() || y->second <= 0 ? -1.0 : x->second / y->second;
        };
        if (t.empty()) return;
        std::printf("\narchives (goals: inflate/LzDecode >= 4, memcpy/LzDecode >= 0.2, boot <= 1.3)\n");
        for (int which : {0, 1}) {
            const std::string name = CorpusName(which);
            if (!t.count("lz/" + name)) continue;
            const Corpus& c = CorpusFor(which);
            std::printf("  %-5s %6.1f MiB: inflate/LzDecode %5.2f  memcpy/LzDecode %5.3f  "
                        "size: ours %5.1f%%  zlib -9 %5.1f%%\n",
                        name.c_str(), c.plainBytes / 1048576.0, ratio("inflate/" + name, "lz/" + name),
                        ratio("memcpy/" + name, "lz/" + name), 100.0 * c.lzBytes / c.plainBytes,
                        100.0 * c.zlibBytes / c.plainBytes);
        }
        if (t.count("boot/archives") && t.count("boot/plain")) {
            std::printf("  boot frame: archives %.2f ms, plain %.2f ms, archives/plain %.2f\n",
                        t.at("boot/archives") / 1e6, t.at("boot/plain") / 1e6,
                        ratio("boot/archives", "boot/plain"));
        }
    }
} summary;

}  // namespace
