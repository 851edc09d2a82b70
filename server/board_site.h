// The board page's files, built into the program so that a lone binary serves its own page.
#pragma once

#include <string_view>
#include <vector>

namespace scores {

struct SiteFile {
    const char* path;
    std::string_view content;
    const char* type;
};

const std::vector<SiteFile>& BoardSiteFiles();

}  // namespace scores
