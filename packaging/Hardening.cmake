# Debian's hardening flags, as dpkg-buildflags gives them to every package: stack protector,
# fortified C library calls, format checks, read-only relocations bound at start-up, and a
# position-independent program (the compiler's default). Only the hardening is taken: the build
# type still chooses optimisation and debug information, and paths stay as they are for debuggers.
# The sanitizers replace the fortified calls, so a sanitizer build goes without; so does a Debug
# build, where fortification needs an optimisation it does not have.
option(LINECHAT_HARDENING "Build with Debian's hardening flags from dpkg-buildflags" ON)
# Whether this build's programs carry them: the install and package tests check them where they do.
set(LINECHAT_HARDENED 0)

function(linechat_debian_flags kind variable)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
                "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                "DEB_${kind}_MAINT_STRIP=-g -O2"
                ${LINECHAT_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${variable} ${flags} PARENT_SCOPE)
endfunction()

if(LINECHAT_HARDENING AND NOT LINECHAT_SANITIZE)
    find_program(LINECHAT_DPKG_BUILDFLAGS dpkg-buildflags)
    if(LINECHAT_DPKG_BUILDFLAGS)
        linechat_debian_flags(CPPFLAGS preprocessor)
        linechat_debian_flags(CXXFLAGS compiler)
        linechat_debian_flags(LDFLAGS linker)
        message(STATUS "Hardening: ${preprocessor} ${compiler} ${linker}")
        set(LINECHAT_HARDENED 1)
        foreach(flag IN LISTS preprocessor compiler)
            add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
        endforeach()
        foreach(flag IN LISTS linker)
            add_link_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
        endforeach()
    else()
        message(WARNING "dpkg-buildflags not found: building without Debian's hardening flags")
    endif()
endif()
