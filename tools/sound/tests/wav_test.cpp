/*
 * Checks EncodeWav byte by byte against the stereo 16-bit PCM header, then checks that DecodeWav
 * returns the same samples when a foreign chunk is inserted before the data. It also feeds the
 * decoder a set of damaged files that must each be refused with a reason, and writes and reads a
 * real file. Sample() supplies one fixed buffer of eight samples (four stereo frames), including
 * both 16-bit extremes, and every test starts from it.
 */
#include "wav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace sound {
namespace {

// Little-endian readers. The top byte is widened to uint32_t before the shift by 24, so a byte of
// 0x80 or more cannot shift into the sign bit of an int.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t Read16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

WavData Sample() {
    WavData wav;
    wav.channels = 2;
    wav.sampleRate = 44100;
    wav.samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    return wav;
}

TEST(Wav, HeaderFieldsAreThoseOfStereo16BitPcm) {
    std::vector<uint8_t> bytes = EncodeWav(Sample());
    // Eight two-byte samples give 16 data bytes after the 44-byte header.
    ASSERT_EQ(bytes.size(), 44u + 16u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 16 data bytes.
    EXPECT_EQ(Read32(bytes, 4), 36u + 16u);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Read32(bytes, 16), 16u);      // format chunk size
    EXPECT_EQ(Read16(bytes, 20), 1u);       // PCM
    EXPECT_EQ(Read16(bytes, 22), 2u);       // channels
    EXPECT_EQ(Read32(bytes, 24), 44100u);   // sample rate
    // 44100 frames a second times 4 bytes a frame gives 176400.
    EXPECT_EQ(Read32(bytes, 28), 176400u);  // bytes per second
    EXPECT_EQ(Read16(bytes, 32), 4u);       // bytes per frame
    EXPECT_EQ(Read16(bytes, 34), 16u);      // bits per sample
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    EXPECT_EQ(Read32(bytes, 40), 16u);
    // Samples are little-endian, two's complement.
    EXPECT_EQ(Read16(bytes, 44 + 6), 0x7FFFu);
    EXPECT_EQ(Read16(bytes, 44 + 8), 0x8000u);
}

TEST(Wav, DecodesWhatItEncodesAndSkipsOtherChunks) {
    WavData original = Sample();
    std::vector<uint8_t> bytes = EncodeWav(original);
    // An odd-sized chunk before the data, with its pad byte, as other writers leave them.
    std::vector<uint8_t> extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the data chunk's tag begins, so LIST sits between fmt and data. Its 3
    // bytes plus one pad byte make 12 bytes in all, the same 12 that the chunk walk must step
    // over.
    bytes.insert(bytes.begin() + 36, extra.begin(), extra.end());
    uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    // The RIFF size must be patched to the new length, because the decoder refuses any mismatch
    // with the file size.
    std::memcpy(bytes.data() + 4, &riff, 4);
    WavData decoded;
    std::string error;
    ASSERT_TRUE(DecodeWav(bytes, &decoded, &error)) << error;
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.sampleRate, 44100);
    EXPECT_EQ(decoded.samples, original.samples);
}

TEST(Wav, RefusesBrokenFiles) {
    std::vector<uint8_t> good = EncodeWav(Sample());
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    auto truncated = good;
    // Cutting the file to 50 bytes keeps the header but leaves only 6 of the 16 data bytes, and
    // the RIFF size no longer matches.
    truncated.resize(50);
    cases.push_back({"truncated", truncated});
    auto notPcm = good;
    notPcm[20] = 3;  // float
    cases.push_back({"float format", notPcm});
    auto eightBit = good;
    eightBit[34] = 8;
    cases.push_back({"8-bit", eightBit});
    auto longData = good;
    // Only the low byte of the data size changes, to 200. The RIFF size still matches, so only the
    // chunk bounds check can catch this.
    longData[40] = 200;  // data chunk claims more than the file holds
    cases.push_back({"data past end", longData});
    auto badAlign = good;
    // A block align of 3 disagrees with 2 channels times 2 bytes.
    badAlign[32] = 3;
    cases.push_back({"block align", badAlign});
    auto notWave = good;
    // Changing byte 8 spoils the "WAVE" tag.
    notWave[8] = 'X';
    cases.push_back({"not WAVE", notWave});
    for (const Case& c : cases) {
        WavData wav;
        std::string error;
        EXPECT_FALSE(DecodeWav(c.bytes, &wav, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST(Wav, FileRoundTrip) {
    std::string path = (std::filesystem::temp_directory_path() / "zq_sound_wav_test.wav").string();
    std::string error;
    ASSERT_TRUE(WriteWavFile(path, Sample(), &error)) << error;
    // WriteWavFile renames its .part file into place, so none may remain afterwards.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    WavData back;
    ASSERT_TRUE(ReadWavFile(path, &back, &error)) << error;
    EXPECT_EQ(back.samples, Sample().samples);
    std::remove(path.c_str());
    // Once the file is removed, reading it must fail.
    EXPECT_FALSE(ReadWavFile(path, &back, &error));
}

}  // namespace
}  // namespace sound
