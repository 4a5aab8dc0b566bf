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
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The library is static, so a program links Xlib, xkbcommon, XRender, Xft, libpng and libjpeg
# itself: the -dev packages are what a program needs to be built, and Xvfb, Python's Xlib and
# PIL and bubblewrap are what quillby-snap runs and imports. Debian has fonts recommended,
# never depended on; apt installs recommendations unless told not to, and the toolkit says
# which font is missing.
set(QUILLBY_DEB_DEPENDS
    g++ pkg-config libx11-dev libx11-xcb-dev libxkbcommon-dev libxrender-dev libxft-dev libpng-dev
    libjpeg62-turbo-dev xvfb bubblewrap python3 python3-xlib python3-pil)
list(JOIN QUILLBY_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xfonts-base, xfonts-wqy, fonts-dejavu-core, fonts-wqy-microhei, cmake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Debian's own files for the package's documentation folder.
set(QUILLBY_DEB_DOC ${CMAKE_CURRENT_BINARY_DIR}/deb-doc)
file(MAKE_DIRECTORY ${QUILLBY_DEB_DOC})
string(TIMESTAMP QUILLBY_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${QUILLBY_DEB_DOC}/changelog
    "quillby (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Package built from the Quillby sources.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${QUILLBY_DEB_DATE}\n")
add_custom_command(OUTPUT ${QUILLBY_DEB_DOC}/changelog.gz
    COMMAND gzip -9nf -k ${QUILLBY_DEB_DOC}/changelog
    DEPENDS ${QUILLBY_DEB_DOC}/changelog)
add_custom_target(quillby_deb_doc ALL DEPENDS ${QUILLBY_DEB_DOC}/changelog.gz)
install(FILES packaging/copyright ${QUILLBY_DEB_DOC}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(page quillby-config quillby-snap)
    add_custom_command(OUTPUT ${QUILLBY_DEB_DOC}/${page}.1.gz
        COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}.1 > ${QUILLBY_DEB_DOC}/${page}.1.gz
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${page}.1)
    list(APPEND QUILLBY_MAN_PAGES ${QUILLBY_DEB_DOC}/${page}.1.gz)
endforeach()
add_custom_target(quillby_man_pages ALL DEPENDS ${QUILLBY_MAN_PAGES})
install(FILES ${QUILLBY_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
include(CPack)
