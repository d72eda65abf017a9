# What `cmake --install` puts under the prefix: every layer as a library with
# its headers (include/pulsebook/), the CMake package that finds them, and the
# licence; apps/cli adds the command line, its manual page and its bash
# completion.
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

install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pulsebook)
