# The Windows game's proofs (make test-windows): the zip's DLLs, and under Wine, when it is
# installed, every recorded run against the native program, the bad-input cases and the real
# window, and many runs judged in one process. Wine runs in a prefix of its own under the build
# folder, made afresh by the first test.
enable_testing()
set(ZQ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ZQ_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run ${ZQ_WINE_PREFIX})

add_test(NAME windows_only_shipped_dlls
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-windows-dlls ${ZQ_WINDOWS_ZIP})
set_tests_properties(windows_only_shipped_dlls PROPERTIES LABELS windows)
# The zip carries the game's licences and a text for every library inside it.
add_test(NAME windows_zip_licences
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-licences ${ZQ_WINDOWS_ZIP})
set_tests_properties(windows_zip_licences PROPERTIES LABELS windows)

find_program(ZQ_WINE wine)
if(NOT ZQ_WINE)
    message(STATUS "wine not found: the Windows game's tests under Wine are left out")
    return()
endif()

add_test(NAME windows_wine_prefix COMMAND ${ZQ_WINE_RUN} --fresh)
set_tests_properties(windows_wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS windows
                     TIMEOUT 300)

file(GLOB ZQ_RECORDED_RUNS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/replays/*.txt)
foreach(run ${ZQ_RECORDED_RUNS})
    get_filename_component(name ${run} NAME_WE)
    add_test(NAME windows_determinism_${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-determinism ${ZQ_NATIVE_GAME_DIR}
                     ${run} wine ${ZQ_WINE_RUN} $<TARGET_FILE:zq>)
    set_tests_properties(windows_determinism_${name} PROPERTIES TIMEOUT 900 LABELS windows
                         FIXTURES_REQUIRED wine_prefix)
endforeach()

add_test(NAME windows_bad_input
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-windows-bad-input ${ZQ_NATIVE_GAME_DIR}
                 ${ZQ_GAME_DIR} ${ZQ_WINE_PREFIX})
set_tests_properties(windows_bad_input PROPERTIES TIMEOUT 600 LABELS windows
                     FIXTURES_REQUIRED wine_prefix)

add_test(NAME windows_real_window
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/real_window.sh ${ZQ_NATIVE_GAME_DIR}
                 ${ZQ_GAME_DIR} ${ZQ_WINE_PREFIX} ${CMAKE_SOURCE_DIR}/replays)
set_tests_properties(windows_real_window PROPERTIES TIMEOUT 600 LABELS windows
                     FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK display)

# The game and a score server: the native build's zq-scores on 127.0.0.1, and small servers of
# the test's own for what a broken or busy server sends.
set(ZQ_NATIVE_SCORES ${ZQ_NATIVE_GAME_DIR}/../server/zq-scores CACHE FILEPATH
    "The native build's score server, which the Windows game's server test starts")
add_test(NAME windows_score_server
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/windows/score_server_test.py
                 ${ZQ_NATIVE_GAME_DIR} ${ZQ_GAME_DIR} ${ZQ_WINE_PREFIX} ${ZQ_NATIVE_SCORES}
                 ${CMAKE_SOURCE_DIR}/replays)
set_tests_properties(windows_score_server PROPERTIES TIMEOUT 600 LABELS windows
                     FIXTURES_REQUIRED wine_prefix)

# Many runs in one process: --verify over many files and --list-runs over kept runs give the
# native lines.
add_test(NAME windows_verify_many
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/verify_many.sh ${ZQ_NATIVE_GAME_DIR}
                 ${ZQ_GAME_DIR} ${ZQ_WINE_PREFIX} ${CMAKE_SOURCE_DIR}/replays)
set_tests_properties(windows_verify_many PROPERTIES TIMEOUT 600 LABELS windows
                     FIXTURES_REQUIRED wine_prefix)
