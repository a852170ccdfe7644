# Manual pages for varnex and varnex-cli, made at build time by help2man from the programs' own
# --help (for varnex-cli with a section per verb), so that they follow every change of a verb or
# an option. Installed compressed, as man reads them and Debian wants them.
find_program(VARNEX_HELP2MAN help2man)
find_program(VARNEX_GZIP gzip)
if(NOT TARGET varnex-cli)
    return()
elseif(NOT VARNEX_HELP2MAN OR NOT VARNEX_GZIP)
    message(WARNING "help2man or gzip not found: the manual pages are not built")
    return()
endif()

set(VARNEX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${VARNEX_MAN_DIR})
set(man_sources ${CMAKE_SOURCE_DIR}/res/man)
set(man_pages)

# varnex_man_page(TARGET [INCLUDE FILE...] [DEPENDS FILE...]): TARGET.1.gz from TARGET --help.
function(varnex_man_page target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE;DEPENDS")
    set(page ${VARNEX_MAN_DIR}/${target}.1)
    set(includes)
    foreach(file IN LISTS arg_INCLUDE)
        list(APPEND includes --include ${file})
    endforeach()
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${VARNEX_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                ${includes} --output ${page}
                $<TARGET_FILE:${target}>
        COMMAND ${VARNEX_GZIP} -9nf ${page}
        DEPENDS ${target} ${arg_INCLUDE} ${arg_DEPENDS}
        COMMENT "Writing the manual page ${target}.1"
        VERBATIM)
    set(man_pages ${man_pages} ${page}.gz PARENT_SCOPE)
endfunction()

add_custom_command(
    OUTPUT ${VARNEX_MAN_DIR}/varnex-cli-commands.h2m
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/man-commands.sh $<TARGET_FILE:varnex-cli>
            ${man_sources}/varnex-cli.examples ${VARNEX_MAN_DIR}/varnex-cli-commands.h2m
    DEPENDS varnex-cli ${CMAKE_SOURCE_DIR}/cmake/man-commands.sh ${man_sources}/varnex-cli.examples
    VERBATIM)
varnex_man_page(varnex-cli INCLUDE ${man_sources}/varnex-cli.h2m
                                   ${VARNEX_MAN_DIR}/varnex-cli-commands.h2m)
if(TARGET varnex)
    varnex_man_page(varnex INCLUDE ${man_sources}/varnex.h2m)
endif()

add_custom_target(man ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
