# The WebAssembly configuration (emcmake cmake -S . -B build-web): the game's libraries built with
# emcc, the node program build-web/node/zq.js, and the page when web/ has its CMakeLists.txt.
# zlib, libpng and libmd come from scripts/build-web-deps; the assets from the native build's game
# folder, which the native asset tools make.

set(ZQ_WEB_DEPS_DIR ${CMAKE_BINARY_DIR}/deps CACHE PATH
    "zlib, libpng and libmd built for WebAssembly by scripts/build-web-deps")
set(ZQ_NATIVE_GAME_DIR ${CMAKE_SOURCE_DIR}/build/game CACHE PATH
    "The native build's game folder, whose assets the page carries")

foreach(lib z png16 md)
    if(NOT EXISTS ${ZQ_WEB_DEPS_DIR}/lib/lib${lib}.a)
        message(FATAL_ERROR "${ZQ_WEB_DEPS_DIR}/lib/lib${lib}.a is missing: "
                            "run scripts/build-web-deps ${ZQ_WEB_DEPS_DIR} first (make web does)")
    endif()
endforeach()

add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${ZQ_WEB_DEPS_DIR}/lib/libz.a
                      INTERFACE_INCLUDE_DIRECTORIES ${ZQ_WEB_DEPS_DIR}/include)
add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES IMPORTED_LOCATION ${ZQ_WEB_DEPS_DIR}/lib/libpng16.a
                      INTERFACE_INCLUDE_DIRECTORIES ${ZQ_WEB_DEPS_DIR}/include
                      INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_library(zq_libmd_sha256 STATIC IMPORTED GLOBAL)
set_target_properties(zq_libmd_sha256 PROPERTIES IMPORTED_LOCATION ${ZQ_WEB_DEPS_DIR}/lib/libmd.a
                      INTERFACE_INCLUDE_DIRECTORIES ${ZQ_WEB_DEPS_DIR}/include)

# nlohmann's JSON is headers only: the system's copy, through a folder that holds nothing else, so
# the host's other headers stay out of a WebAssembly compile.
find_path(ZQ_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZQ_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
endif()
set(ZQ_JSON_ONLY ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${ZQ_JSON_ONLY})
file(CREATE_LINK ${ZQ_JSON_INCLUDE}/nlohmann ${ZQ_JSON_ONLY}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${ZQ_JSON_ONLY})

# Native speed matters for the timedemo: WebAssembly SIMD, through which the compositor's SSE2
# paths compile (emscripten's SSE2 headers).
add_compile_options(-msimd128 -msse2)
add_link_options(-msimd128)

add_subdirectory(src)
if(EXISTS ${CMAKE_SOURCE_DIR}/web/CMakeLists.txt)
    add_subdirectory(web)
endif()

# Every recorded run, played by the native program and by the node program: their hash traces
# must agree pass by pass. One test per run, so they share the cores and a failure names its run.
enable_testing()
file(GLOB ZQ_RECORDED_RUNS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/replays/*.txt)
foreach(run ${ZQ_RECORDED_RUNS})
    get_filename_component(name ${run} NAME_WE)
    add_test(NAME web_determinism_${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-web-determinism ${ZQ_NATIVE_GAME_DIR}
                     $<TARGET_FILE:zq_node> ${run})
    set_tests_properties(web_determinism_${name} PROPERTIES TIMEOUT 900 LABELS web)
endforeach()

# The surroundings a hostile player or a careless set-up could give the program, the cases that
# concern the node program too: the native build's test program runs them with this zq.js.
get_filename_component(ZQ_NATIVE_BUILD_DIR ${ZQ_NATIVE_GAME_DIR} DIRECTORY)
add_test(NAME web_node_surroundings
         COMMAND ${ZQ_NATIVE_BUILD_DIR}/tests/zq_tests
                 --gtest_filter=Surroundings.EachCaseOfTheNodeProgramEndsInTimeWithAnHonestAnswer)
set_tests_properties(web_node_surroundings PROPERTIES TIMEOUT 900 LABELS web
                     ENVIRONMENT "ZQ_NODE_PROGRAM=$<TARGET_FILE:zq_node>")

include(cmake/web-licences.cmake)
