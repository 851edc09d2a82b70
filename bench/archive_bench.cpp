// Archive members against the usual alternatives, in one run: LzDecode beside zlib's inflate of
// the same data compressed at zlib's best ratio and beside memcpy of the output size, on the
// game's own assets and on a larger mixed corpus (the assets, the game's executable and text);
// our compressed size beside zlib -9's; and the boot frame's asset loads from the archives
// against the same loads from the plain folders. Each runs several times; a summary of the
// medians, set against the goals, prints at exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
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

fs::path GameDir() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "game";
}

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

const Corpus& CorpusFor(int which) {
    return which == 0 ? GameCorpus() : MixedCorpus();
}
const char* CorpusName(int which) {
    return which == 0 ? "game" : "mixed";
}

// Repetitions of each benchmark: the machine is shared, so one run can be slowed by another
// process's build; the summary takes the median.
constexpr int Repetitions = 5;

// Nanoseconds per iteration of each run of each timed benchmark, for the summary.
std::map<std::string, std::vector<double>>& Times() {
    static auto* times = new std::map<std::string, std::vector<double>>;
    return *times;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double CpuNanoseconds() {
    // CPU time, as the other benchmarks report: the machine is shared.
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

template <typename Body>
void Timed(benchmark::State& state, const std::string& name, Body body) {
    const double start = CpuNanoseconds();
    for (auto _ : state) body();
    const double ns = CpuNanoseconds() - start;
    if (state.iterations() > 0)
        Times()[name].push_back(ns / static_cast<double>(state.iterations()));
}

bool DecodeAll(const Corpus& corpus, Bytes* out) {
    bool ok = true;
    for (const Member& m : corpus.members) {
        ok = LzDecode(m.lz.data(), m.lz.size(), out->data(), out->size()) >= 0 && ok;
        benchmark::DoNotOptimize(out->data());
    }
    return ok;
}

void CopyAll(const Corpus& corpus, Bytes* out) {
    for (const Member& m : corpus.members) {
        std::memcpy(out->data(), m.plain.data(), m.plain.size());
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
    }
}

void LzDecodeBench(benchmark::State& state) {
    const Corpus& corpus = CorpusFor(static_cast<int>(state.range(0)));
    Bytes out(size_t{1} << 24);
    Timed(state, std::string("lz/") + CorpusName(static_cast<int>(state.range(0))), [&] {
        if (!DecodeAll(corpus, &out)) state.SkipWithError("decode failed");
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.plainBytes));
}

void InflateBench(benchmark::State& state) {
    const Corpus& corpus = CorpusFor(static_cast<int>(state.range(0)));
    Bytes out(size_t{1} << 24);
    Timed(state, std::string("inflate/") + CorpusName(static_cast<int>(state.range(0))), [&] {
        for (const Member& m : corpus.members) {
            uLongf size = out.size();
            if (uncompress(out.data(), &size, m.zlib.data(), m.zlib.size()) != Z_OK)
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.plainBytes));
}

void MemcpyBench(benchmark::State& state) {
    const Corpus& corpus = CorpusFor(static_cast<int>(state.range(0)));
    Bytes out(size_t{1} << 24);
    Timed(state, std::string("memcpy/") + CorpusName(static_cast<int>(state.range(0))),
          [&] { CopyAll(corpus, &out); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.plainBytes));
}

// The boot frame's loads: every asset of the game loaded the way the boot frame loads it,
// pictures decoded, sounds parsed, the rest read through the file handles.
struct BootLoads {
    std::vector<std::string> paths;
    Bytes buffer;

    BootLoads() {
        for (const fs::path& file : AssetFiles()) {
            paths.push_back(file.parent_path().filename().string() + "/" +
                            file.filename().string());
        }
        plat::SelectBackend(plat::Backend::Headless);
    }

    void Run(bool archives) {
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
                buffer.resize(
                    static_cast<size_t>(std::max<int64_t>(plat::FileSize(path.c_str()), 0)));
                const int handle = plat::OpenFile(path.c_str(), 0);
                plat::ReadFile(buffer.data(), static_cast<int64_t>(buffer.size()), handle);
                plat::CloseFile(handle);
            }
        }
        plat::EndPlatform();
    }
};

// Runs in the game folder, where the asset folders and their archives are.
struct InGameFolder {
    fs::path previous = fs::current_path();
    InGameFolder() { fs::current_path(GameDir()); }
    ~InGameFolder() {
        plat::EnableArchives(0);
        fs::current_path(previous);
    }
};

void BootLoadBench(benchmark::State& state) {
    const bool archives = state.range(0) != 0;
    InGameFolder folder;
    if (archives && !fs::exists("se_t.dat")) state.SkipWithError("no archives in the game folder");
    BootLoads loads;
    Timed(state, archives ? "boot/archives" : "boot/plain", [&] { loads.Run(archives); });
}

// The boot goal's ratio comes from paired rounds: each round loads from the archives and from the
// folders back to back, which goes first alternating, so a change in the machine's load between
// two separate benchmarks cannot tilt it. The summary takes the median of the rounds' ratios.
// (LzDecode and memcpy are not paired: each would run on caches the other just emptied, which
// slows memcpy more than it slows LzDecode, so their ratio comes from the separate medians.)
struct BootRounds {
    std::vector<double> archives, plain, ratios;  // one of each per round
};
BootRounds& PairedBoot() {
    static auto* rounds = new BootRounds;
    return *rounds;
}

void BootArchivesVsPlainBench(benchmark::State& state) {
    InGameFolder folder;
    if (!fs::exists("se_t.dat")) state.SkipWithError("no archives in the game folder");
    BootLoads loads;
    bool archivesFirst = true;
    for (auto _ : state) {
        double archives = 0, plain = 0;
        for (const bool fromArchives : {archivesFirst, !archivesFirst}) {
            const double start = CpuNanoseconds();
            loads.Run(fromArchives);
            (fromArchives ? archives : plain) = CpuNanoseconds() - start;
        }
        archivesFirst = !archivesFirst;
        if (plain <= 0) continue;
        PairedBoot().archives.push_back(archives);
        PairedBoot().plain.push_back(plain);
        PairedBoot().ratios.push_back(archives / plain);
    }
}

BENCHMARK(LzDecodeBench)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(InflateBench)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(MemcpyBench)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BootLoadBench)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BootArchivesVsPlainBench)->Unit(benchmark::kMillisecond)->MinTime(2);

// Prints after the run, whatever filter chose what ran. The boot goal's figure is the paired
// rounds' median when those ran, else the ratio of the separate benchmarks' medians.
struct Summary {
    ~Summary() {
        std::map<std::string, double> t;
        for (const auto& [name, runs] : Times()) t[name] = Median(runs);
        if (t.empty() && PairedBoot().ratios.empty()) return;
        auto ratio = [&](const std::string& over, const std::string& under) {
            const auto x = t.find(over), y = t.find(under);
            return x == t.end() || y == t.end() || y->second <= 0 ? -1.0 : x->second / y->second;
        };
        auto line = [](const char* what, double value, const char* goal, bool met) {
            if (value >= 0)
                std::printf("    %-34s %7.3f  (goal %s)  %s\n", what, value, goal,
                            met ? "met" : "NOT met");
        };
        double load[3] = {-1, -1, -1};
        getloadavg(load, 3);
        std::printf(
            "\narchives: CPU time; medians of %d runs (for the boot goal, of paired rounds); "
            "load average %.2f at the end\n",
            Repetitions, load[0]);
        for (int which : {0, 1}) {
            const std::string name = CorpusName(which);
            const double vsMemcpy = ratio("memcpy/" + name, "lz/" + name);
            const double vsInflate = ratio("inflate/" + name, "lz/" + name);
            if (vsMemcpy < 0 && vsInflate < 0) continue;
            const Corpus& c = CorpusFor(which);
            const double mib = c.plainBytes / 1048576.0;
            std::printf("  %s, %.1f MiB: size ours %.1f%%, zlib -9 %.1f%%", name.c_str(), mib,
                        100.0 * c.lzBytes / c.plainBytes, 100.0 * c.zlibBytes / c.plainBytes);
            if (t.count("lz/" + name))
                std::printf("; LzDecode %.0f MiB/s", mib / (t.at("lz/" + name) / 1e9));
            if (t.count("memcpy/" + name))
                std::printf(", memcpy %.0f MiB/s", mib / (t.at("memcpy/" + name) / 1e9));
            std::printf("\n");
            line("LzDecode speed / memcpy's", vsMemcpy, ">= 0.2", vsMemcpy >= 0.2);
            line("LzDecode speed / inflate's", vsInflate, ">= 4", vsInflate >= 4);
        }
        const BootRounds& rounds = PairedBoot();
        const bool paired = !rounds.ratios.empty();
        const double boot = paired ? Median(rounds.ratios) : ratio("boot/archives", "boot/plain");
        if (boot >= 0) {
            const double archives = paired ? Median(rounds.archives) : t.at("boot/archives");
            const double plain = paired ? Median(rounds.plain) : t.at("boot/plain");
            std::printf("  boot frame%s: archives %.2f ms, plain folders %.2f ms\n",
                        paired ? ", paired rounds" : "", archives / 1e6, plain / 1e6);
            line("time from archives / from folders", boot, "<= 1.3", boot <= 1.3);
        }
    }
} summary;

}  // namespace
