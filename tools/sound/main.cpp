// zq_sound: renders the tune and effect sources into the game's WAV files.
//   zq_sound INSTRUMENTS.ins... TUNE.trk... GAME_DIR
// Every .ins file is read first, so a tune may use any instrument; each NAME.trk becomes
// GAME_DIR/se_t/NAME.wav.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render.h"
#include "source.h"
#include "synth.h"
#include "wav.h"

namespace {

// Reads in binary mode, so the parser sees the file's bytes with no newline translation.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw sound::SourceError(path + ": cannot open");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every argument but the last is a source, and the last is the game folder; at least one source
// and the folder are needed.
int Run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zq_sound INSTRUMENTS.ins... TUNE.trk... GAME_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<std::string> tunes;
    sound::InstrumentSet instruments;
    // Instruments are parsed as they are met, but tunes are only collected. Every tune is
    // therefore parsed after all .ins files, whatever their order on the command line.
    for (int i = 1; i < argc - 1; ++i) {
        std::string path = argv[i];
        std::string extension = fs::path(path).extension().string();
        if (extension == ".ins") {
            sound::ParseInstruments(path, ReadText(path), &instruments);
        } else if (extension == ".trk") {
            tunes.push_back(path);
        } else {
            throw sound::SourceError(path + ": neither an instrument (.ins) nor a tune (.trk)");
        }
    }
    // The folder and any missing parents are created; an existing folder is not an error.
    fs::path outDir = fs::path(argv[argc - 1]) / "se_t";
    std::error_code code;
    fs::create_directories(outDir, code);
    if (code) throw sound::SourceError(outDir.string() + ": " + code.message());

    for (const std::string& path : tunes) {
        sound::Track track = sound::ParseTrack(path, ReadText(path), instruments);
        sound::WavData wav;
        wav.channels = 2;
        wav.sampleRate = sound::SampleRate;
        wav.samples = sound::RenderTrack(track);
        // The output is named from the tune's stem: tunes/title.trk becomes se_t/title.wav. Two
        // tunes with the same stem in different folders write the same file.
        fs::path out = outDir / (fs::path(path).stem().string() + ".wav");
        std::string error;
        if (!sound::WriteWavFile(out.string(), wav, &error)) throw sound::SourceError(error);

        sound::Stereo check;
        // Splits the interleaved 16-bit samples back into per-channel values in -1..1, so the
        // printed levels are those of the quantised file. The i + 1 bound skips a trailing odd
        // sample.
        for (size_t i = 0; i + 1 < wav.samples.size(); i += 2) {
            check.left.push_back(wav.samples[i] / 32767.0);
            check.right.push_back(wav.samples[i + 1] / 32767.0);
        }
        sound::Levels levels = sound::Measure(check);
        std::printf("se_t/%s  %6.2f s  peak %6.1f dBFS  loudness %6.1f dBFS  rms %6.1f dBFS%s\n",
                    out.filename().string().c_str(),
                    static_cast<double>(check.Frames()) / sound::SampleRate,
                    sound::GainToDb(levels.peak), sound::GainToDb(levels.loudness),
                    sound::GainToDb(levels.rms), track.loop ? "  (loop)" : "");
    }
    return 0;
}

}  // namespace

// Any std::exception, such as a SourceError from parsing or writing, ends the run with its message
// and exit code 1; a usage error returns 2.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zq_sound: %s\n", e.what());
        return 1;
    }
}
