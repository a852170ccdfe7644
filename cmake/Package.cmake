# The Debian package, made by `cpack -G DEB` from the build tree that the tests ran on, so the
# package holds exactly what `cmake --install` puts in place. scripts/build-deb makes and checks it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnex)
set(CPACK_PACKAGE_VENDOR "Corvane Software Development")
set(CPACK_PACKAGE_CONTACT "${VARNEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the game's .pak archives")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "editor for the game's .pak archives
 Varnex opens the data archives of a PC game: single .pak files that hold a
 tree of folders and files, each file stored plain or compressed with zlib.
 Archives of both kinds, \"DOCP\" and \"NORK\", are read and written back as
 they were.
 .
 The editor shows the folders as a tree and a folder's files as a list;
 folders and files can be inserted, renamed, deleted, imported from disk and
 exported to disk. The command-line tool varnex-cli does the same jobs in
 scripts and without a desktop.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VARNEX_HOMEPAGE}")
# Dependencies come from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
