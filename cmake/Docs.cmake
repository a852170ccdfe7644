# The copyright notice and the change log, where Debian and most Linux systems look for them
# (share/doc/varnex), in every install as in the package.
execute_process(COMMAND date -u -R -d "${VARNEX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE VARNEX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
# Compressed the reproducible way (-n: no name, no time stamp), as the package needs it.
execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/doc/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnex)
