// Checks of the built art files and the preview sheets made from them.
#pragma once

#include <string>

namespace art {

// Reads the built files back as the game will: every animation set parses, has the animations
// its users select, and every frame lies inside its picture; the sheets have their sizes.
// Problems go to problems, one per line.
bool CheckGameArt(const std::string& gameDir, std::string* problems);

// Writes the preview sheets into outDir.
bool WritePreviews(const std::string& gameDir, const std::string& outDir, std::string* error);

}  // namespace art
