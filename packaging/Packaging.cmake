# Installation of both programs with their desktop entries, icons and manual pages, and the Debian
# package.
include(GNUInstallDirs)

set(LINECHAT_MAINTAINER "LineChat developers <linechat@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(LINECHAT_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LINECHAT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/linechat)

# Bare "server" and "client" would clash with other packages' commands, so the build tree's
# programs are installed under names of their own.
install(TARGETS server client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program server client)
    install(CODE "
        set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(RENAME \"\${bin}/${program}\" \"\${bin}/linechat-${program}\")
        message(STATUS \"Renamed: \${bin}/${program} to linechat-${program}\")")
endforeach()

# Debian wants its documentation compressed at the highest level and without time stamps.
function(linechat_gzip source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${source} ${output}
                       DEPENDS ${source} VERBATIM)
endfunction()

set(LINECHAT_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
configure_file(${LINECHAT_PACKAGING_DIR}/changelog.in ${LINECHAT_DOC_BUILD_DIR}/changelog @ONLY)
configure_file(${LINECHAT_PACKAGING_DIR}/copyright ${LINECHAT_DOC_BUILD_DIR}/copyright @ONLY)
linechat_gzip(${LINECHAT_DOC_BUILD_DIR}/changelog ${LINECHAT_DOC_BUILD_DIR}/changelog.gz)
set(compressed ${LINECHAT_DOC_BUILD_DIR}/changelog.gz)

foreach(program server client)
    install(FILES ${LINECHAT_PACKAGING_DIR}/linechat-${program}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${LINECHAT_PACKAGING_DIR}/icons/linechat-${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    set(page ${LINECHAT_DOC_BUILD_DIR}/linechat-${program}.1.gz)
    linechat_gzip(${LINECHAT_PACKAGING_DIR}/man/linechat-${program}.1 ${page})
    list(APPEND compressed ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(linechat_docs ALL DEPENDS ${compressed})
install(FILES ${LINECHAT_DOC_BUILD_DIR}/copyright ${LINECHAT_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${LINECHAT_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME linechat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LINECHAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pass short lines of text over TCP between a server and its clients")
# Each line of the long description stays within 80 columns, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION "Two small desktop programs for people on one network.
linechat-server listens on a port you choose, lists the clients that
connect, shows what they send and sends the line you type to all of them.
linechat-client connects to a host and port, shows what the server sends
and sends the line you end with Enter.
Only the bytes of the text travel, in the code set of your locale; the
windows and their texts are in Simplified Chinese and English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_STRIP_FILES ON)
# The Qt libraries come from the binaries' own links; the fonts stand in for the faces the windows name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-ukai, fonts-arphic-uming, fonts-dejavu-core")
include(CPack)
