# Installation of the service files and the Debian package. The version is the
# project's VERSION, the one --version and the TUIO source name show.
# The man page's OPTIONS come from the command line's rows: the template's
# line '.\" OPTIONS-FROM-THE-COMMAND-LINE' is replaced by what
# brenvo-tuio-manpage writes.
configure_file(${PROJECT_SOURCE_DIR}/resources/brenvo-tuio.1 ${CMAKE_BINARY_DIR}/brenvo-tuio.1.in @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/brenvo-tuio.1
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:brenvo-tuio-manpage> ${CMAKE_BINARY_DIR}/brenvo-tuio.1.in ${CMAKE_BINARY_DIR}/brenvo-tuio.1
  DEPENDS brenvo-tuio-manpage ${CMAKE_BINARY_DIR}/brenvo-tuio.1.in)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_man ${CMAKE_BINARY_DIR}/brenvo-tuio.1.gz)
set(_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
  "brenvo-tuio (${PROJECT_VERSION}) unstable; urgency=low\n\n  * Release ${PROJECT_VERSION}.\n\n"
  " -- Brenvo <support@brenvo.example>  Mon, 21 Dec 2026 00:00:00 +0000\n")
add_custom_command(OUTPUT ${_man} ${_changelog}
  COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/brenvo-tuio.1
  COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/brenvo-tuio.1 ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(brenvo_docs ALL DEPENDS ${_man} ${_changelog})

install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/brenvo-tuio.service DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright ${_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brenvo-tuio)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenvo-tuio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brenvo <support@brenvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch screen to TUIO bridge (OSC/UDP and Flash XML)")
set(CPACK_PACKAGE_DESCRIPTION "Brenvo TUIO reads a touch screen and sends its touches as TUIO 1.0
cursor events: OSC bundles over UDP and Flash XML text over a TCP server.
It runs with a window or headless, as a user service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brenvo.example/tuio")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
