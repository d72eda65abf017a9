# One library per layer, and the include roots that keep includes pointing down.
#
# Every include names a header by its path from the source root ("core/module.h").
# Putting the source root on a layer's include path would let it reach every
# header above it, so each layer gets an include root of its own in the build
# tree instead, holding links to its own headers only. A layer sees the roots of
# the layers it links and no other: an include that points up does not compile.
#
# With -DBUILD_SHARED_LIBS=ON every layer is a shared library that must link
# with nothing but the layers it names, so a call that points up does not link.

set(PULSEBOOK_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
# Installed, every layer's headers go under one folder, by the same paths.
set(PULSEBOOK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/pulsebook)

# pulsebook_layer(<name> HEADERS <entry>... [PUBLIC <lib>...] [PRIVATE <lib>...])
#   <entry> is a folder whose headers (its subfolders included) belong to the
#   layer, or <folder>/*.h for that folder's own headers without its subfolders
#   (host/ keeps the interfaces, host/bench/ is a layer of its own).
#   Each folder's CMakeLists.txt adds the sources with target_sources.
#   Installed, the layer is the target Pulsebook::<name without "pulsebook_">
#   and its headers lie under include/pulsebook/ by their paths.
function(pulsebook_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;PUBLIC;PRIVATE")
  set(root ${PULSEBOOK_INCLUDE_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})  # a header moved out of the layer leaves no stale link
  foreach(entry IN LISTS arg_HEADERS)
    if(entry MATCHES "^(.+)/\\*\\.h$")
      file(MAKE_DIRECTORY ${root}/${CMAKE_MATCH_1})
      file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${entry})
      foreach(header IN LISTS headers)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
      endforeach()
      install(FILES ${headers} DESTINATION ${PULSEBOOK_INSTALL_INCLUDEDIR}/${CMAKE_MATCH_1} COMPONENT development)
    else()
      if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${entry})
        message(FATAL_ERROR "pulsebook_layer(${name}): no folder ${entry}")
      endif()
      get_filename_component(parent ${root}/${entry} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
      install(DIRECTORY ${CMAKE_SOURCE_DIR}/${entry}/ DESTINATION ${PULSEBOOK_INSTALL_INCLUDEDIR}/${entry}
              COMPONENT development FILES_MATCHING PATTERN "*.h")
    endif()
  endforeach()

  add_library(${name})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>
                                            $<INSTALL_INTERFACE:${PULSEBOOK_INSTALL_INCLUDEDIR}>)
  # Our warnings are for our own build; an installed layer's users never see them.
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC}
                        PRIVATE ${arg_PRIVATE} $<BUILD_INTERFACE:pulsebook_warnings> pulsebook_sanitizers)
  string(REGEX REPLACE "^pulsebook_" "" exported ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${exported})
  if(BUILD_SHARED_LIBS)
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY PULSEBOOK_LAYERS ${name})
endfunction()
