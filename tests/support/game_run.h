// Runs the built game as a player would start it: in a folder of its own that sees the built
// assets, with an optional data.dat, capturing what it prints and how it ends.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct GameRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class GameFolder {
   public:
    GameFolder();
    ~GameFolder();
    const std::string& path() const { return path_; }
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Turns an asset folder linked to the built one into a folder of links to its files, so a
    // test can replace some of them and keep the rest.
    void OwnAssetFolder(const std::string& folder) const;
    // Runs `zq <arguments>` in this folder (arguments are passed to the shell as written);
    // `program` is the built game unless another copy is named.
    GameRun Run(const std::string& arguments, const std::string& environment = "",
                const std::string& program = "") const;
    // Removes the links to the built assets: a folder without the game's data.
    void RemoveAssets() const;

   private:
    std::string path_;
};

}  // namespace testsupport
