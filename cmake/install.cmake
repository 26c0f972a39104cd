# Install and package: the program in bin/, its private libraries (drivers, run-time, virtual
# bench) in lib/<arch>/qv-rlx/ (QVRLX_INSTALL_LIBDIR; outside ld.so's own directories, so the
# package needs no ldconfig), the public driver headers in include/, the shipped data and help pages in
# share/qv-rlx/, a desktop entry, an icon and a man page. The program finds its data relative to
# itself (../share/qv-rlx), so the build tree and an installed tree both work.
include(GNUInstallDirs)

set(QVRLX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qv-rlx)

# Every shared library and plug-in the product folders define; test and benchmark plug-ins live in
# tests/, bench/ and fuzz/ and are left out. New libraries join without a change here.
function(qvrlx_collect_libraries dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(sub MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench|fuzz)(/|$)")
      continue()
    endif()
    qvrlx_collect_libraries(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
qvrlx_collect_libraries(${PROJECT_SOURCE_DIR} qvrlx_libraries)

install(TARGETS qv-rlx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${qvrlx_libraries} LIBRARY DESTINATION ${QVRLX_INSTALL_LIBDIR})

# Public driver headers.
foreach(driver tolvex tolpix tolwrap)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${driver}/include)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${driver}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
endforeach()

# Shipped data: every test the program offers, the default defined list, the windows' icon, the
# schema of the JSON report, the help pages.
install(FILES ${PROJECT_SOURCE_DIR}/app/QV-RLX.INP ${PROJECT_SOURCE_DIR}/app/qv-rlx.ruv
              ${PROJECT_SOURCE_DIR}/packaging/qv-rlx.png ${PROJECT_SOURCE_DIR}/schema/qv-rlx-report.schema.json
        DESTINATION ${QVRLX_INSTALL_DATADIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Description DESTINATION ${QVRLX_INSTALL_DATADIR})

# Desktop entry, icon, man page.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qv-rlx.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qv-rlx.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qv-rlx.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
# The man page is made from the program's own --help and --version, the one source of both;
# the include file adds what only an installed program has (FILES). help2man makes "Exit status:"
# a subsection; it is a section of its own in a man page. Compressed as Debian wants it.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_page ${CMAKE_BINARY_DIR}/man/qv-rlx.1)
  set(exit_status_section [=[s/^\.SS "Exit status:"$/.SH "EXIT STATUS"/]=])
  add_custom_command(
    OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --no-discard-stderr --section=1
            "--name=self-test tool for PXI relay switching modules"
            --include=${PROJECT_SOURCE_DIR}/packaging/qv-rlx.h2m
            --output=${man_page} $<TARGET_FILE:qv-rlx>
    COMMAND sed -i ${exit_status_section} ${man_page}
    COMMAND gzip -9nf ${man_page}
    DEPENDS qv-rlx ${PROJECT_SOURCE_DIR}/packaging/qv-rlx.h2m
    COMMENT "Man page qv-rlx.1.gz from --help"
    VERBATIM)
  add_custom_target(qvrlx_man ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: the man page is not built")
endif()

# The package's copyright file and changelog, where Debian keeps them.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "changelog.gz"
  VERBATIM)
add_custom_target(qvrlx_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qv-rlx)

# Debian package. Its dependencies are worked out by dpkg-shlibdeps from the libraries the
# program and its own libraries really link; xdg-utils opens the help pages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qv-rlx)
set(CPACK_PACKAGE_VENDOR "Quorvel Vuzuruziro")
set(CPACK_PACKAGE_CONTACT "QV-RLX maintainers <qv-rlx@quorvel-vuzuruziro.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Self-test tool for PXI relay switching modules")
# One string: two quoted pieces would become a CMake list, joined by ";" in the control file.
set(CPACK_PACKAGE_DESCRIPTION "QV-RLX closes relay paths of PXI switching modules, reads settled\n\
resistances with a DMM and judges every relay; it ships its own DMM drivers\n\
and a virtual bench.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON) # debug info stays in the build tree
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
