// Small hand-made maps for the tests, written in the stage source legend.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_check.h"
#include "stage_source.h"

namespace stages {

// Puts a title and a "map" line before the rows and parses them with the standard legend. A parse
// failure is a non-fatal test failure, and whatever grid the parse left is still returned.
inline TileGrid GridOf(const std::vector<std::string>& rows) {
    std::string text = "title test\nmap\n";
    for (const std::string& r : rows) text += r + "\n";
    StageSource source;
    SourceError error;
    EXPECT_TRUE(ParseStageSource(text, &source, &error)) << error.line << ": " << error.message;
    return source.grid;
}

// Labels each finding "map" so it reads like the strings the tests expect.
inline std::vector<std::string> Messages(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings) out.push_back(FormatFinding("map", f));
    return out;
}

}  // namespace stages
