# The Debian package for lab machines, built by CPack (scripts/package.sh): everything
# `cmake --install` puts under /usr, with Debian's copyright and changelog files beside the
# docs. Depends lists what building and running a program, and quillby-snap, need on the
# machine; nothing the tests or benchmarks use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillby)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Who the package names as its maintainer; a lab or a course that builds its own sets its own.
set(QUILLBY_DEB_MAINTAINER "Quillby developers <quillby@example.org>" CACHE STRING
    "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${QUILLBY_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "beginner's graphics toolkit on Xlib")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillby lets a beginner write a graphical C++ program in a few lines: titled
windows placed and drawn in centimetres, eight colours, plain function
callbacks for clicks, keys, drags, timers, repaints and closing, and a modal
alert. This package holds the static library, its headers, pkg-config and
CMake files, quillby-config, and quillby-snap, which runs, photographs and
grades programs on a virtual X server of its own.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No architecture is set: CPack takes the machine's own from dpkg --print-architecture, as
# scripts/package.sh does to find the file.
# Depends and Recommends come from the run set (scripts/run-packages, which says why each
# package is there). The library is static, so a program links Xlib, xkbcommon, XRender,
# libpng and libjpeg itself; Debian has fonts recommended, never depended on.
set(QUILLBY_RUN_PACKAGES ${PROJECT_SOURCE_DIR}/scripts/run-packages)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLBY_RUN_PACKAGES})
file(STRINGS ${QUILLBY_RUN_PACKAGES} QUILLBY_RUN_LINES)
set(QUILLBY_DEB_DEPENDS)
set(QUILLBY_DEB_RECOMMENDS)
foreach(line IN LISTS QUILLBY_RUN_LINES)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCHALL "[^ \t]+" words "${line}")
    list(LENGTH words count)
    if(count EQUAL 0)
        continue()
    endif()
    list(GET words 0 package)
    if(count EQUAL 2)
        list(GET words 1 role)
    else()
        set(role "")
    endif()
    if(role STREQUAL depends)
        list(APPEND QUILLBY_DEB_DEPENDS ${package})
    elseif(role STREQUAL recommends)
        list(APPEND QUILLBY_DEB_RECOMMENDS ${package})
    elseif(NOT role STREQUAL source)
        message(FATAL_ERROR "${QUILLBY_RUN_PACKAGES}: \"${line}\" is not a package followed "
                            "by depends, recommends or source")
    endif()
endforeach()
list(JOIN QUILLBY_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN QUILLBY_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's own files for the package's documentation folder and its manual pages, compressed
# when CMake configures the build, so that an install after building any target finds them.
set(QUILLBY_DEB_DOC ${CMAKE_CURRENT_BINARY_DIR}/deb-doc)
file(MAKE_DIRECTORY ${QUILLBY_DEB_DOC})
# gzip -n keeps no name or time in the file, so the same text gives the same bytes.
function(quillby_gzip source compressed)
    execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${compressed}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()
string(TIMESTAMP QUILLBY_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${QUILLBY_DEB_DOC}/changelog
    "quillby (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Package built from the Quillby sources.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${QUILLBY_DEB_DATE}\n")
quillby_gzip(${QUILLBY_DEB_DOC}/changelog ${QUILLBY_DEB_DOC}/changelog.gz)
install(FILES packaging/copyright ${QUILLBY_DEB_DOC}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(QUILLBY_MAN_PAGES)
foreach(page quillby-config quillby-snap)
    set(source ${PROJECT_SOURCE_DIR}/packaging/${page}.1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    quillby_gzip(${source} ${QUILLBY_DEB_DOC}/${page}.1.gz)
    list(APPEND QUILLBY_MAN_PAGES ${QUILLBY_DEB_DOC}/${page}.1.gz)
endforeach()
install(FILES ${QUILLBY_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
include(CPack)
