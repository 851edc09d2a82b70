# The licences the page and the node program carry beside them: the code's and the content's, and
# THIRD-PARTY/ with the texts of what emcc links in: zlib, libpng and libmd (from the Debian
# source packages scripts/build-web-deps built), emscripten's runtime (its C and C++ libraries)
# and nlohmann's JSON headers (from Debian's copies of their copyright files).
include(${CMAKE_SOURCE_DIR}/cmake/third-party.cmake)

function(zq_web_licences out_dir)
    configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${out_dir}/LICENSE.txt COPYONLY)
    configure_file(${CMAKE_SOURCE_DIR}/assets/LICENSE ${out_dir}/LICENSE-assets.txt COPYONLY)
    foreach(name zlib libpng libmd)
        set(text ${ZQ_WEB_DEPS_DIR}/licences/${name}.txt)
        if(NOT EXISTS ${text})
            message(FATAL_ERROR "${text} is missing: run scripts/build-web-deps "
                                "${ZQ_WEB_DEPS_DIR} again (make web does)")
        endif()
        configure_file(${text} ${out_dir}/THIRD-PARTY/${name}.txt COPYONLY)
    endforeach()
    zq_third_party_text(${out_dir} emscripten emscripten)
    zq_third_party_text(${out_dir} nlohmann-json nlohmann-json3-dev)
endfunction()

zq_web_licences(${CMAKE_BINARY_DIR}/node)
zq_web_licences(${CMAKE_BINARY_DIR}/site-files)
# A folder is not a page every server lists: the page's footer links to this one.
set(ZQ_THIRD_PARTY_INDEX "<!DOCTYPE html>
<html lang=\"en\">
<head><meta charset=\"utf-8\"><title>Zq. &mdash; third-party licences</title></head>
<body>
<h1>Third-party licences</h1>
<p>The page's program holds code from these libraries; each text is Debian's copyright file
for it.</p>
<ul>
")
file(GLOB ZQ_THIRD_PARTY_TEXTS RELATIVE ${CMAKE_BINARY_DIR}/site-files/THIRD-PARTY
     ${CMAKE_BINARY_DIR}/site-files/THIRD-PARTY/*.txt)
foreach(text ${ZQ_THIRD_PARTY_TEXTS})
    string(APPEND ZQ_THIRD_PARTY_INDEX "<li><a href=\"${text}\">${text}</a></li>\n")
endforeach()
string(APPEND ZQ_THIRD_PARTY_INDEX "</ul>
<p>The game's own licences: <a href=\"../LICENSE.txt\">code (MIT)</a>,
<a href=\"../LICENSE-assets.txt\">content (CC BY 4.0)</a>.</p>
</body>
</html>
")
file(WRITE ${CMAKE_BINARY_DIR}/site-files/THIRD-PARTY/index.html "${ZQ_THIRD_PARTY_INDEX}")

add_test(NAME web_licences
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-licences ${CMAKE_BINARY_DIR}/site
                 ${CMAKE_BINARY_DIR}/node)
set_tests_properties(web_licences PROPERTIES LABELS web)
