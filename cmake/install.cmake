# What `cmake --install` puts under the prefix: every layer as a library with
# its headers (include/pulsebook/), the CMake package that finds them, the
# licence and the documentation; apps/cli adds the command line, its manual
# page and its bash completion, apps/desktop the desktop app with its
# launcher entry, icon and the workbook's MIME type.
#
#   find_package(Pulsebook)
#   target_link_libraries(app PRIVATE Pulsebook::pulsebook)   # every layer
#
# Each layer is there on its own too (Pulsebook::core, Pulsebook::bench_host, ...).
include(CMakePackageConfigHelpers)

set(PULSEBOOK_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Pulsebook)
set_target_properties(pulsebook_sanitizers PROPERTIES EXPORT_NAME sanitizers)

install(TARGETS ${PULSEBOOK_LAYERS} pulsebook pulsebook_sanitizers EXPORT PulsebookTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT PulsebookTargets NAMESPACE Pulsebook:: DESTINATION ${PULSEBOOK_CMAKEDIR})

# Static layers carry the device-file reader's JSON library as a link dependency.
if(BUILD_SHARED_LIBS)
  set(PULSEBOOK_NEEDS_JSON OFF)
else()
  set(PULSEBOOK_NEEDS_JSON ON)
endif()
configure_package_config_file(cmake/PulsebookConfig.cmake.in ${CMAKE_BINARY_DIR}/PulsebookConfig.cmake
                              INSTALL_DESTINATION ${PULSEBOOK_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PulsebookConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PulsebookConfig.cmake ${CMAKE_BINARY_DIR}/PulsebookConfigVersion.cmake
        DESTINATION ${PULSEBOOK_CMAKEDIR})

install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pulsebook COMPONENT docs)
file(GLOB PULSEBOOK_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.json)
install(FILES ${PULSEBOOK_DOCS} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pulsebook/docs COMPONENT docs)

# cpack -G DEB: one package of what a user runs (the command line, the
# desktop app where it is built, the documentation); the libraries and
# headers for embedding stay with `cmake --install`.
set(CPACK_PACKAGE_NAME pulsebook)
set(CPACK_PACKAGE_VENDOR "Pulsebook developers")
set(CPACK_PACKAGE_CONTACT "Pulsebook developers <pulsebook@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stimulus workbooks for microcontroller simulation")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL cli docs)
if(TARGET pulsebook_desktop)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
find_program(PULSEBOOK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PULSEBOOK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
