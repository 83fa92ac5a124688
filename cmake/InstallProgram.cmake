# vq_install_program(TARGET
#   [APP_ID id]          desktop entry <id>.desktop and AppStream <id>.metainfo.xml(.in),
#                        both in packaging/linux/
#   [MAN_PAGE name.1])   packaging/linux/<name.1>.in, filled in and compressed
# Installs one program: on Linux into bin/ with its desktop entry, metainfo and man page; on
# Windows into the top of the install folder, where the setup program's Start-menu shortcut
# points. Files ending in .in are filled in with the project's variables first.
include(GNUInstallDirs)

if(WIN32)
  set(VQ_INSTALL_BINDIR .)
else()
  set(VQ_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

function(vq_install_program target)
  cmake_parse_arguments(ARG "" "APP_ID;MAN_PAGE" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${VQ_INSTALL_BINDIR})
  if(WIN32)
    return()
  endif()
  set(linux ${PROJECT_SOURCE_DIR}/packaging/linux)
  if(ARG_APP_ID)
    install(FILES ${linux}/${ARG_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${ARG_APP_ID}.metainfo.xml)
    configure_file(${linux}/${ARG_APP_ID}.metainfo.xml.in ${metainfo} @ONLY)
    install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  endif()
  if(ARG_MAN_PAGE)
    vq_install_compressed(${linux}/${ARG_MAN_PAGE}.in ${ARG_MAN_PAGE}
                          ${CMAKE_INSTALL_MANDIR}/man1 ${target})
  endif()
endfunction()

# vq_install_compressed(SOURCE NAME DESTINATION TARGET): fills SOURCE in, compresses it as
# Debian wants documentation (gzip -9, no name or time stamp inside) and installs it as
# NAME.gz; built whenever TARGET is.
function(vq_install_compressed source name destination target)
  set(filled ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${source} ${filled} @ONLY)
  add_custom_command(OUTPUT ${filled}.gz
    COMMAND gzip -9 -n -c ${filled} > ${filled}.gz
    DEPENDS ${filled}
    VERBATIM)
  add_custom_target(${target}_${name}_gz DEPENDS ${filled}.gz)
  add_dependencies(${target} ${target}_${name}_gz)
  install(FILES ${filled}.gz DESTINATION ${destination})
endfunction()
