# Installation of both programs with their desktop entries and icons, and the Debian package.
include(GNUInstallDirs)

install(TARGETS server client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(LINECHAT_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(program server client)
    install(FILES ${LINECHAT_PACKAGING_DIR}/linechat-${program}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${LINECHAT_PACKAGING_DIR}/icons/linechat-${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME linechat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "LineChat developers <dev@linechat.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pass short lines of text over TCP between a server and its clients")
set(CPACK_PACKAGE_DESCRIPTION
    "Two small desktop programs: server listens on a port, lists the clients that connect and logs \
what they send; client connects to a host and port and sends the line typed in its send box.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The Qt libraries come from the binaries' own links; the fonts stand in for the faces the windows name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-ukai, fonts-arphic-uming, fonts-dejavu-core")
include(CPack)
