# What `cmake --install` puts where: the program, its four archives, the desktop entry, the icons,
# the AppStream metadata, the manual page and the licences. Nothing else (no tools, tests or loose
# assets).
set(ZQ_APP_ID org.zqgame.Zq)

# The release date of this version, from its heading in CHANGELOG.md ("## VERSION — DATE").
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ZQ_RELEASE_HEADING ENCODING UTF-8
     REGEX "^## ${PROJECT_VERSION} ")
string(REGEX MATCH "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$" ZQ_RELEASE_DATE
       "${ZQ_RELEASE_HEADING}")
if(NOT ZQ_RELEASE_DATE)
    message(FATAL_ERROR "CHANGELOG.md has no dated section for version ${PROJECT_VERSION}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/dist/${ZQ_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${ZQ_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/zq.6 ${CMAKE_BINARY_DIR}/dist/zq.6 @ONLY)

install(TARGETS zq RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(folder grp_t se_t map_t adt_t)
    install(FILES ${ZQ_GAME_DIR}/${folder}.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/zq)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ZQ_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 64 128 256)
    install(FILES ${CMAKE_BINARY_DIR}/desktop-icons/${size}x${size}/apps/zq.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/dist/${ZQ_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/dist/zq.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The licences: the code's, the content's, and the texts of what the program carries from others
# (nlohmann's JSON headers are compiled into it; the libraries it links are the system's own).
include(${CMAKE_SOURCE_DIR}/cmake/third-party.cmake)
zq_third_party_text(${CMAKE_BINARY_DIR}/dist nlohmann-json nlohmann-json3-dev)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME LICENSE-assets)
install(DIRECTORY ${CMAKE_BINARY_DIR}/dist/THIRD-PARTY DESTINATION ${CMAKE_INSTALL_DOCDIR})
