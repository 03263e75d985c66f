# The Debian package: cpack -G DEB in the build directory. The package installs with the
# prefix /usr, so the configuration and templates go to /etc/lomarix/ (conffiles: dpkg keeps
# a sysop's edits over an upgrade and puts the new shipped file beside them as .dpkg-dist).
set(LOMARIX_VERSION 1.7.0)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README, the guides it points to and the examples of the nightly job, beside it.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB LOMARIX_GUIDES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.md ${CMAKE_SOURCE_DIR}/doc/*.png
  ${CMAKE_SOURCE_DIR}/doc/*.json)
install(FILES ${LOMARIX_GUIDES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
install(FILES packaging/examples/areas packaging/examples/lomarix.cron packaging/examples/games.cfg
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The nightly job's units (installed, not enabled) and its cache and log directories belong to
# a system install, whose lomarix-all is the /usr/bin/lomarix-all that the units name.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/lomarix-all@.service\"
      \"${CMAKE_SOURCE_DIR}/packaging/lomarix-all@.timer\" DESTINATION /usr/lib/systemd/system)
    file(INSTALL \"${CMAKE_SOURCE_DIR}/packaging/tmpfiles.conf\" DESTINATION /usr/lib/tmpfiles.d
      RENAME lomarix.conf)
  endif()
")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/packaging/changelog
    -DOUTPUT=${CMAKE_BINARY_DIR}/changelog.gz -P ${CMAKE_SOURCE_DIR}/cmake/gzip_man.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles
  "/etc/lomarix/lomarix.cfg\n/etc/lomarix/lomarix.htm\n/etc/lomarix/lomarix-utf8.htm\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lomarix)
set(CPACK_PACKAGE_VERSION ${LOMARIX_VERSION})
set(CPACK_PACKAGE_CONTACT "Lomarix developers <lomarix@users.noreply.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file list generator for BBS file areas")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lomarix writes files.bbs, the file list of a bulletin board system's file
area, byte for byte in the layout DOS-era BBS software reads: the name, its
size and date, and a description taken from the file_id.diz inside each
archive, from description files, or from the previous list. It also puts the
descriptions back into the archives and exports the list as a web page.
lomarix-all runs it over every area of a board.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The unpackers the shipped configuration names; the packers only the add mode needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unzip, p7zip-full, lhasa, unar")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zip, arj, jlha-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles
  ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
