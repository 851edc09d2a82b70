// A scratch folder for archive tests, made current while the test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"

// Each test runs in a fresh temporary folder made by mkdtemp, which SetUp makes the working
// directory and TearDown removes with all its contents after restoring the previous one. The
// static helpers write files at relative paths there, pack inputs through ArchiveWrite into such a
// file, and read an opened member back whole.
class ArchiveFolderTest : public ::testing::Test {
   protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zq-archive-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer.
        dir_ = mkdtemp(pattern.data());
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaving the folder first means remove_all never deletes the current directory.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        // absolute() gives a bare name such as "hand.dat" a real parent, so create_directories
        // never gets an empty path.
        std::filesystem::create_directories(std::filesystem::absolute(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Packs the files into an archive file, failing the test on a refusal.
    static void Pack(const std::filesystem::path& path, const std::vector<ArchiveInput>& files,
                     const ArchiveWriteOptions& options) {
        std::vector<uint8_t> bytes;
        std::string error;
        // On a refusal ASSERT_TRUE returns only from Pack, so no file is written while the calling
        // test carries on.
        ASSERT_TRUE(ArchiveWrite(files, options, &bytes, &error)) << error;
        WriteBytes(path, bytes);
    }
    static std::vector<uint8_t> ReadAll(AssetFile* file) {
        std::vector<uint8_t> out(file->size);
        // A zero-size member gives an empty vector without calling AssetRead.
        if (!out.empty()) {
            EXPECT_EQ(AssetRead(file, out.data(), out.size()), static_cast<int64_t>(out.size()));
        }
        return out;
    }

    std::filesystem::path previous_, dir_;
};

inline std::vector<uint8_t> BytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}
