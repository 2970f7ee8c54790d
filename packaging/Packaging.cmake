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

# Everything the install rules take from the build folder is made when the build is configured:
# installing then needs nothing built but the two programs (scripts/start.sh builds only those).
set(LINECHAT_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${LINECHAT_DOC_BUILD_DIR})

# Debian wants its documentation compressed at the highest level and without time stamps.
function(linechat_gzip source output)
    execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${output}.new RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
    file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
    file(REMOVE ${output}.new)
endfunction()

# The licence's terms from LICENSE, as the continuation lines of a copyright file's License
# paragraph: each line indented, a blank line written as " .".
function(linechat_licence_paragraph variable)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(FIND "${licence}" "Permission is hereby granted" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "LICENSE holds no MIT licence terms")
    endif()
    string(SUBSTRING "${licence}" ${start} -1 terms)
    string(STRIP "${terms}" terms)
    string(REPLACE "\n\n" "\n.\n" terms "${terms}")
    string(REPLACE "\n" "\n " terms "${terms}")
    set(${variable} " ${terms}" PARENT_SCOPE)
endfunction()

linechat_licence_paragraph(LINECHAT_LICENSE_TEXT)
configure_file(${LINECHAT_PACKAGING_DIR}/copyright.in ${LINECHAT_DOC_BUILD_DIR}/copyright @ONLY)
configure_file(${LINECHAT_PACKAGING_DIR}/changelog.in ${LINECHAT_DOC_BUILD_DIR}/changelog @ONLY)
linechat_gzip(${LINECHAT_DOC_BUILD_DIR}/changelog ${LINECHAT_DOC_BUILD_DIR}/changelog.gz)
install(FILES ${LINECHAT_DOC_BUILD_DIR}/copyright ${LINECHAT_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${LINECHAT_DOC_DIR})

# Software centres find each program by its AppStream id, and its menu entry by the launchable.
set(LINECHAT_APPSTREAM_PREFIX io.github.linechat)
foreach(program server client)
    install(FILES ${LINECHAT_PACKAGING_DIR}/linechat-${program}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${LINECHAT_PACKAGING_DIR}/icons/linechat-${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    set(metainfo ${LINECHAT_APPSTREAM_PREFIX}.${program}.metainfo.xml)
    configure_file(${LINECHAT_PACKAGING_DIR}/metainfo/${metainfo}.in ${LINECHAT_DOC_BUILD_DIR}/${metainfo} @ONLY)
    install(FILES ${LINECHAT_DOC_BUILD_DIR}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The English page, and beside it a page for each language that man picks by the locale.
    foreach(language IN ITEMS en zh_CN)
        set(folder "")
        if(NOT language STREQUAL "en")
            set(folder "/${language}")
        endif()
        # An edit of the page configures the build again, which compresses it again.
        set(source ${LINECHAT_PACKAGING_DIR}/man${folder}/linechat-${program}.1)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(MAKE_DIRECTORY ${LINECHAT_DOC_BUILD_DIR}/man${folder})
        set(page ${LINECHAT_DOC_BUILD_DIR}/man${folder}/linechat-${program}.1.gz)
        linechat_gzip(${source} ${page})
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}${folder}/man1)
    endforeach()
endforeach()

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
Only the bytes of the text travel, in UTF-8 or in the GB code set that
Windows uses, whichever the other side speaks; the windows and their
texts are in Simplified Chinese and English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_STRIP_FILES ON)
# The Qt libraries come from the binaries' own links. What the programs load at run time is named
# here: the fonts that stand in for the faces the windows name, the plugin that draws the windows'
# SVG icons, and Qt's own texts in Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-arphic-ukai, fonts-arphic-uming, fonts-dejavu-core, libqt6svg6, qt6-translations-l10n")
include(CPack)
