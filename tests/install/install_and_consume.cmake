# Installs the build into a fresh prefix, checks what lies there, builds the
# consumer program against the installed package only, and compares what it
# prints with the installed pulsebook's output for the same workbook.
#   cmake -DBUILD_DIR= -DWORK= -DCONSUMER= -DGENERATOR= -DCXX= -DBUILD_TYPE= -DMAN= -DDESKTOP= -DDEVICE= -DWORKBOOK= -DPROJECT=
#         -P install_and_consume.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected bin/pulsebook lib/cmake/Pulsebook/PulsebookConfig.cmake lib/cmake/Pulsebook/PulsebookConfigVersion.cmake
    lib/cmake/Pulsebook/PulsebookTargets.cmake include/pulsebook/component/pulsebook_dlg.h
    include/pulsebook/host/interfaces.h include/pulsebook/host/bench/bench_embedding.h
    include/pulsebook/sheets/asynch/asynch_page.h include/pulsebook/platform/ui/headless_ui.h
    share/bash-completion/completions/pulsebook share/doc/pulsebook/LICENSE)
if(MAN)
  list(APPEND expected share/man/man1/pulsebook.1)
endif()
list(APPEND expected share/doc/pulsebook/docs/workbook-format.md share/doc/pulsebook/docs/scripting.md)
if(DESKTOP)
  list(APPEND expected bin/pulsebook-desktop share/applications/pulsebook.desktop
       share/icons/hicolor/scalable/apps/pulsebook.svg share/mime/packages/pulsebook-workbook.xml)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Only headers under include/, and none of the command line's.
file(GLOB_RECURSE installed RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(file IN LISTS installed)
  if(NOT file MATCHES "^pulsebook/.*\\.h$" OR file MATCHES "^pulsebook/apps/")
    message(FATAL_ERROR "installed under include/: ${file}")
  endif()
endforeach()

run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix})
run("building the consumer" ${CMAKE_COMMAND} --build ${WORK}/consumer)

set(epoch ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1246611903)
run("the consumer" ${epoch} ${WORK}/consumer/consumer ${DEVICE} ${WORKBOOK} ${PROJECT})
set(consumed "${out}")
run("the installed pulsebook" ${epoch} ${prefix}/bin/pulsebook generate ${WORKBOOK} --device ${DEVICE} --project
    ${PROJECT} --quiet)
if(NOT consumed STREQUAL out OR consumed STREQUAL "")
  message(FATAL_ERROR "the consumer printed\n${consumed}\nthe installed pulsebook printed\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "installed, consumed, the same testbench")
