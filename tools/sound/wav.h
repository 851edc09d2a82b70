// 16-bit PCM WAV files: the format the game's mixer loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound {

struct WavData {
    int channels = 2;
    int sampleRate = 44100;
    std::vector<int16_t> samples;  // interleaved
};

// The whole file: a 44-byte RIFF header ("fmt " chunk of 16 bytes, PCM) and the data chunk.
std::vector<uint8_t> EncodeWav(const WavData& wav);

// Reads 16-bit PCM back, skipping chunks other than "fmt " and "data". False with a reason for
// anything else.
bool DecodeWav(const std::vector<uint8_t>& bytes, WavData* wav, std::string* error);

// Writes through a temporary file renamed into place, so a failed run never leaves half a file
// that a later build would take for finished.
bool WriteWavFile(const std::string& path, const WavData& wav, std::string* error);
bool ReadWavFile(const std::string& path, WavData* wav, std::string* error);

}  // namespace sound
