# Writes OUTPUT, a C++ file that holds the board page's files (SOURCE_DIR) as string literals.
set(entries "")
foreach(pair "index.html|/|text/html; charset=utf-8" "board.js|/board.js|text/javascript; charset=utf-8"
             "board.css|/board.css|text/css; charset=utf-8")
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 file)
    list(GET parts 1 path)
    list(GET parts 2 type)
    file(READ ${SOURCE_DIR}/${file} content)
    string(APPEND entries "    {\"${path}\", R\"zqsite(${content})zqsite\", \"${type}\"},\n")
endforeach()
file(WRITE ${OUTPUT}.new "#include \"board_site.h\"\n\nnamespace scores {\n\n"
     "const std::vector<SiteFile>& BoardSiteFiles() {\n"
     "    static const std::vector<SiteFile> files = {\n${entries}    };\n    return files;\n}\n\n"
     "}  // namespace scores\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
