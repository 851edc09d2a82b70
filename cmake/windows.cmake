# The Windows configuration (make windows): the game cross-built with mingw-w64
# (cmake/windows-toolchain.cmake) into build-windows/game/, with SDL2, SDL2_mixer, libpng, zlib and
# libmd from scripts/build-windows-deps and the assets of the native build's game folder, which the
# native asset tools make. The game's tests run it under Wine (cmake/windows-tests.cmake).

set(ZQ_WINDOWS_DEPS_DIR ${CMAKE_BINARY_DIR}/deps CACHE PATH
    "SDL2, SDL2_mixer, zlib, libpng and libmd built for Windows by scripts/build-windows-deps")
set(ZQ_NATIVE_GAME_DIR ${CMAKE_SOURCE_DIR}/build/game CACHE PATH
    "The native build's game folder, whose archives the Windows game carries")
set(ZQ_GAME_DIR ${CMAKE_BINARY_DIR}/game)
file(MAKE_DIRECTORY ${ZQ_GAME_DIR})
set(deps ${ZQ_WINDOWS_DEPS_DIR})

foreach(file lib/libz.a lib/libpng16.a lib/libmd.a lib/libSDL2.dll.a lib/libSDL2_mixer.dll.a
             bin/SDL2.dll bin/SDL2_mixer.dll)
    if(NOT EXISTS ${deps}/${file})
        message(FATAL_ERROR "${deps}/${file} is missing: "
                            "run scripts/build-windows-deps ${deps} first (make windows does)")
    endif()
endforeach()

add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${deps}/lib/libz.a
                      INTERFACE_INCLUDE_DIRECTORIES ${deps}/include)
add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES IMPORTED_LOCATION ${deps}/lib/libpng16.a
                      INTERFACE_INCLUDE_DIRECTORIES ${deps}/include
                      INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_library(zq_libmd_sha256 STATIC IMPORTED GLOBAL)
set_target_properties(zq_libmd_sha256 PROPERTIES IMPORTED_LOCATION ${deps}/lib/libmd.a
                      INTERFACE_INCLUDE_DIRECTORIES ${deps}/include)
# SDL2 and SDL2_mixer are DLLs beside the program, under the names the platform library links.
foreach(lib SDL2 SDL2_mixer)
    string(TOUPPER ${lib} name)
    add_library(PkgConfig::${name} SHARED IMPORTED GLOBAL)
    set_target_properties(PkgConfig::${name} PROPERTIES IMPORTED_LOCATION ${deps}/bin/${lib}.dll
                          IMPORTED_IMPLIB ${deps}/lib/lib${lib}.dll.a
                          INTERFACE_INCLUDE_DIRECTORIES ${deps}/include/SDL2)
endforeach()

# nlohmann's JSON is headers only: the system's copy, through a folder that holds nothing else, so
# the host's other headers stay out of a Windows compile.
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

# What the desktop's C library offers and Windows' lacks: the file layer's POSIX calls (their
# header ahead of every source file) and the character set converter the archive names use.
set(windows_dir ${CMAKE_SOURCE_DIR}/src/platform/windows)
add_compile_options("SHELL:-include ${windows_dir}/posix_calls.h")
add_library(zq_windows_system STATIC ${windows_dir}/posix_calls.cpp ${windows_dir}/iconv.cpp)
target_include_directories(zq_windows_system PUBLIC ${CMAKE_SOURCE_DIR}/src ${windows_dir}/include)
# The C and C++ runtimes and the thread library inside the program: no mingw DLL to carry; no
# symbols in the shipped program.
add_link_options(-static -s)

add_subdirectory(src)
target_link_libraries(zq_archive PUBLIC zq_windows_system)
target_sources(zq PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/windows/zq.rc)

# Beside the program: the DLLs and the four archives.
set(ZQ_WINDOWS_GAME_FILES)
foreach(dll SDL2 SDL2_mixer)
    list(APPEND ZQ_WINDOWS_GAME_FILES ${ZQ_GAME_DIR}/${dll}.dll)
    add_custom_command(OUTPUT ${ZQ_GAME_DIR}/${dll}.dll
        COMMAND ${CMAKE_COMMAND} -E copy ${deps}/bin/${dll}.dll ${ZQ_GAME_DIR}/${dll}.dll
        DEPENDS ${deps}/bin/${dll}.dll)
endforeach()
foreach(archive grp_t.dat se_t.dat map_t.dat adt_t.dat)
    list(APPEND ZQ_WINDOWS_GAME_FILES ${ZQ_GAME_DIR}/${archive})
    add_custom_command(OUTPUT ${ZQ_GAME_DIR}/${archive}
        COMMAND ${CMAKE_COMMAND} -E copy ${ZQ_NATIVE_GAME_DIR}/${archive} ${ZQ_GAME_DIR}/${archive}
        DEPENDS ${ZQ_NATIVE_GAME_DIR}/${archive})
endforeach()
add_custom_target(zq_windows_game_files ALL DEPENDS ${ZQ_WINDOWS_GAME_FILES})

# The release: build-windows/zq-VERSION-windows-x64.zip.
set(ZQ_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/zq-${PROJECT_VERSION}-windows-x64.zip)
add_custom_target(zq_windows_zip ALL
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-windows-zip ${ZQ_GAME_DIR} ${deps} ${ZQ_WINDOWS_ZIP}
    BYPRODUCTS ${ZQ_WINDOWS_ZIP}
    DEPENDS zq zq_windows_game_files ${CMAKE_SOURCE_DIR}/scripts/make-windows-zip
            ${CMAKE_SOURCE_DIR}/dist/windows/README.txt
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    VERBATIM)

include(cmake/windows-tests.cmake)
