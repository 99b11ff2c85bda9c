# Installation (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS kavora-radio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kavora-radio-player)
  install(TARGETS kavora-radio-player LIBRARY DESTINATION ${KAVORA_PLAYER_MODULE_DIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kavora-radio.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/net.kavora.radio.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual page and the Debian changelog, compressed as Debian keeps them
# (gzip -n: no name or time stamp, so the package builds the same each time).
find_program(GZIP gzip REQUIRED)
set(kavora_compressed)
foreach(source docs/kavora-radio.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}.gz
    COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND kavora_compressed ${CMAKE_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(kavora_compressed_docs ALL DEPENDS ${kavora_compressed})
install(FILES ${CMAKE_BINARY_DIR}/kavora-radio.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

foreach(size 16 32 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/images/kavora-radio-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME kavora-radio.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavora-radio)
set(CPACK_PACKAGE_VENDOR Kavora)
set(CPACK_PACKAGE_CONTACT "Kavora Radio <radio@kavora.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast player for internet radio")
set(CPACK_PACKAGE_DESCRIPTION
    "One fixed-size window with the station list from the Kavora directory, the\n\
directory's web page, a news ticker and region buttons. The directory is\n\
downloaded at every start and kept as a local copy.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KAVORA_DEFAULT_DIRECTORY_URL}")
# The shared libraries' packages come from dpkg-shlibdeps; what is loaded
# without being linked is named here: the browser the link rows open in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, fonts-dejavu-core")
include(CPack)
