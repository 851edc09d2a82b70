/*
 * Converts between WavData and the bytes of a 16-bit PCM WAV file, and moves those bytes to and
 * from disk. EncodeWav always lays out the same 44-byte header, fmt chunk then data chunk, with
 * little-endian fields. DecodeWav walks the chunk list, taking the format from fmt and the samples
 * from the first data chunk. WriteWavFile encodes and writes a .part file, then renames it over
 * the target. ReadWavFile reads the whole file and puts the path in front of any decoding error.
 */
#include "wav.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sound {
namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    // The low half goes first, so the four bytes run least significant first.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>* out, const char* tag) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(tag[i]));
}

uint32_t Get16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    // Both halves are uint32_t before the shift, so a high byte of 0x80 or more stays unsigned.
    return Get16(p) | (Get16(p + 2) << 16);
}

}  // namespace

std::vector<uint8_t> EncodeWav(const WavData& wav) {
    // Each sample takes two bytes; for example, 8 samples give 16 data bytes and a RIFF size of
    // 52.
    uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    // Bytes per frame: 2 channels give 4.
    uint32_t blockAlign = static_cast<uint32_t>(wav.channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(&out, "RIFF");
    Put32(&out, 36 + dataBytes);
    PutTag(&out, "WAVE");
    PutTag(&out, "fmt ");
    Put32(&out, 16);
    Put16(&out, 1);  // PCM
    Put16(&out, static_cast<uint32_t>(wav.channels));
    Put32(&out, static_cast<uint32_t>(wav.sampleRate));
    // Bytes per second are the rate times the frame size: 44100 times 4 gives 176400.
    Put32(&out, static_cast<uint32_t>(wav.sampleRate) * blockAlign);
    Put16(&out, blockAlign);
    Put16(&out, 16);
    PutTag(&out, "data");
    Put32(&out, dataBytes);
    // The cast to uint16_t keeps the two's complement bits, so -32768 is written as 0x8000.
    for (int16_t s : wav.samples) Put16(&out, static_cast<uint16_t>(s));
    return out;
}

bool DecodeWav(const std::vector<uint8_t>& bytes, WavData* wav, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    // The declared size must equal exactly the bytes after the first 8, so a cut or extended file
    // is refused before any chunk is read.
    if (Get32(bytes.data() + 4) != bytes.size() - 8) {
        *error = "RIFF size does not match the file size";
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        uint32_t size = Get32(chunk + 4);
        // The bound is written as a subtraction so a huge declared size cannot overflow. The loop
        // guard keeps at + 8 within the file, so the subtraction cannot underflow.
        if (size > bytes.size() - at - 8) {
            *error = "chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Offsets within the chunk: 8 holds the format tag, 10 the channels, 12 the rate, 16
            // the bytes per second, 20 the block align and 22 the bits per sample.
            if (size < 16 || Get16(chunk + 8) != 1 || Get16(chunk + 22) != 16) {
                *error = "not 16-bit PCM";
                return false;
            }
            wav->channels = static_cast<int>(Get16(chunk + 10));
            wav->sampleRate = static_cast<int>(Get32(chunk + 12));
            uint32_t blockAlign = Get16(chunk + 20);
            // The derived fields must agree with the channel count and rate, as EncodeWav writes
            // them.
            if (wav->channels < 1 || blockAlign != static_cast<uint32_t>(wav->channels) * 2 ||
                Get32(chunk + 16) != wav->sampleRate * blockAlign) {
                *error = "inconsistent format chunk";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                *error = "data before format";
                return false;
            }
            // haveFormat guarantees at least one channel here, so the divisor is never zero; with
            // 2 channels the size must be a multiple of 4.
            if (size % (2 * wav->channels) != 0) {
                *error = "data is not whole frames";
                return false;
            }
            wav->samples.resize(size / 2);
            for (size_t i = 0; i < wav->samples.size(); ++i) {
                wav->samples[i] = static_cast<int16_t>(Get16(chunk + 8 + 2 * i));
            }
            // The first data chunk ends the walk; chunks after it are never read.
            return true;
        }
        // An odd size skips its pad byte too: a 3-byte chunk takes 8 + 3 + 1 = 12 bytes.
        at += 8 + size + (size & 1);  // chunks are padded to even lengths
    }
    *error = "no data chunk";
    return false;
}

bool WriteWavFile(const std::string& path, const WavData& wav, std::string* error) {
    std::vector<uint8_t> bytes = EncodeWav(wav);
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // This one check covers both a failed open and a failed write.
        if (!out) {
            *error = "cannot write " + temporary;
            return false;
        }
    }
    std::error_code code;
    // std::filesystem::rename replaces any existing file at path, so the target only ever holds a
    // whole encoding.
    std::filesystem::rename(temporary, path, code);
    if (code) {
        *error = "cannot rename " + temporary + ": " + code.message();
        return false;
    }
    return true;
}

bool ReadWavFile(const std::string& path, WavData* wav, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!DecodeWav(bytes, wav, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace sound
