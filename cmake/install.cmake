# What `cmake --install` puts where: the program, its four archives, the desktop entry, the icons,
# the AppStream metadata and the manual page. Nothing else (no tools, tests or loose assets).
set(ZQ_APP_ID org.zqgame.Zq)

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
