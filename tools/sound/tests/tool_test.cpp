// Runs the built tool the way the build does, on small sources written here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "wav.h"

namespace sound {
namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the tool through the shell with stderr folded into stdout, so the output keeps messages in
// the order they were written. exitCode stays -1 when popen fails or the tool does not exit
// normally.
Result RunTool(const std::string& arguments) {
    std::string command = std::string(ZQ_SOUND_TOOL) + " " + arguments + " 2>&1";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    int status = pclose(pipe);
    // pclose returns a wait status, and WEXITSTATUS is read from it only after a normal exit.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ToolTest : public testing::Test {
   protected:
    // Each test gets its own directory named after the test and the process id, so separate runs
    // don't share files. remove_all first clears anything left under the same name.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zq_sound_tool_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        fs::path path = dir / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the tool reads it.
        std::ofstream(path) << text;
        return path.string();
    }
    fs::path dir;
};

TEST_F(ToolTest, RendersEachTuneIntoSeT) {
    std::string tune =
        Write("blip.trk", "tempo 120\nvoice v lead\npattern p\n  C5/8 E5\nend\nplay v p\n");
    // The arguments are the instrument source, the tune and the output directory; the rendered
    // tune is read back from se_t under the tune's base name.
    Result result = RunTool(std::string(ZQ_SOUND_INSTRUMENTS) + " " + tune + " " + dir.string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    WavData wav;
    std::string error;
    ASSERT_TRUE(ReadWavFile((dir / "se_t" / "blip.wav").string(), &wav, &error)) << error;
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    // At 120 beats a minute an eighth lasts a quarter second, so two eighths make 0.5 s. That is
    // 22050 stereo frames, or 44100 samples; the check only demands more than that.
    EXPECT_GT(wav.samples.size(), 2u * 44100u / 2u);  // two eighths at 120: half a second
}

TEST_F(ToolTest, BadSourceStopsWithOneLineNamingFileAndLine) {
    std::string tune =
        Write("bad.trk", "tempo 120\nvoice v lead\npattern p\n  C5/8 H5\nend\nplay v p\n");
    Result result = RunTool(std::string(ZQ_SOUND_INSTRUMENTS) + " " + tune + " " + dir.string());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "zq_sound: " + tune + ":4: unknown note 'H5' (notes run from C0 to B8)\n");
    EXPECT_FALSE(fs::exists(dir / "se_t" / "bad.wav"));

    std::string instruments = Write("bad.ins", "instrument x\n  wave square 2\nend\n");
    result = RunTool(instruments + " " + tune + " " + dir.string());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "zq_sound: " + instruments + ":2: duty '2' out of range (from 0.01 to 0.99)\n");

    // A source that cannot be opened is reported with its path alone, with no line number.
    result = RunTool((dir / "missing.trk").string() + " " + dir.string());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.output, "zq_sound: " + (dir / "missing.trk").string() + ": cannot open\n");
}

}  // namespace
}  // namespace sound
