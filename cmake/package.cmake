# `make package`: a Debian package of what install.cmake installs, under /usr, laid out as Debian
# wants it by debian-layout.cmake. The maintainer's address is a placeholder until the project
# has one (lintian's bogus-mail-host is the one tag the package test lets through).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zq)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(ZQ_MAINTAINER "Zq. developers <zq@localhost>")
set(CPACK_PACKAGE_CONTACT ${ZQ_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down maze action game of fifteen stages")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer through fifteen scrolling mazes, gather every gem to open the goal
and reach it before the stage timer runs out, while seven kinds of enemies
roam the corridors.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The runtime libraries the program links, with the versions dpkg-shlibdeps reads from them
# (SDL2, SDL2_mixer, libpng, zlib and the C and C++ runtimes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian-layout.cmake.in
               ${CMAKE_BINARY_DIR}/debian-layout.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/debian-layout.cmake)
include(CPack)
