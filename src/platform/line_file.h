// A text file the program writes a line at a time while it runs (the hash trace). It is made
// before the run starts, so a path that cannot be written fails before anything is played.
#pragma once

#include <cstdio>
#include <string>

#include "base/result.h"

namespace plat {

class LineFile {
   public:
    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();

    // Makes (or empties) the file, through the output writer's rule (outside/output_file.h): only
    // a new file or a regular file of the player's own. The reason when it cannot be made.
    base::Result<void> Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // printf-style; ignored when the file is not open.
    [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...);
    // Closes the file (writing what is buffered); false when that failed. An unopened file closes
    // well.
    bool Close();

   private:
    std::FILE* file_ = nullptr;
};

}  // namespace plat
