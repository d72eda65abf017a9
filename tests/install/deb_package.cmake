# Makes the .deb with cpack and checks what it holds with dpkg-deb: the
# command line with its manual page and completion, the desktop app with its
# launcher entry, icon and MIME type (when it is built), the documentation;
# then unpacks it into a scratch root and runs the packaged pulsebook.
#   cmake -DBUILD_DIR= -DWORK= -DDESKTOP=ON|OFF -DMAN=ON|OFF -DDEVICE= -P deb_package.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run("cpack" ${CMAKE_COMMAND} -E chdir ${WORK} cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK})
file(GLOB debs ${WORK}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one: ${debs}")
endif()
run("dpkg-deb -c" dpkg-deb -c ${debs})
set(listing "${out}")

set(expected ./usr/bin/pulsebook ./usr/share/bash-completion/completions/pulsebook
    ./usr/share/doc/pulsebook/README.md ./usr/share/doc/pulsebook/LICENSE
    ./usr/share/doc/pulsebook/docs/workbook-format.md ./usr/share/doc/pulsebook/docs/device-file.md
    ./usr/share/doc/pulsebook/docs/kdx-language.md ./usr/share/doc/pulsebook/docs/scripting.md)
if(MAN)
  list(APPEND expected ./usr/share/man/man1/pulsebook.1)
endif()
if(DESKTOP)
  list(APPEND expected ./usr/bin/pulsebook-desktop ./usr/share/applications/pulsebook.desktop
       ./usr/share/icons/hicolor/scalable/apps/pulsebook.svg ./usr/share/mime/packages/pulsebook-workbook.xml
       ./usr/share/pulsebook/examples/devices/demo8.json ./usr/share/pulsebook/examples/workbooks/demo.sbs
       ./usr/share/pulsebook/docs/help/1300-stimulus-workbook.md)
endif()
foreach(file IN LISTS expected)
  string(REPLACE "." "\\." pattern "${file}")
  if(NOT listing MATCHES " ${pattern}\n")
    message(FATAL_ERROR "not in the package: ${file}\n${listing}")
  endif()
endforeach()
# What embedding needs stays out of a user's package.
if(listing MATCHES "/include/|\\.a\n|/cmake/")
  message(FATAL_ERROR "the package holds headers or libraries:\n${listing}")
endif()

run("dpkg-deb -I" dpkg-deb -f ${debs} Package Version Depends)
if(NOT out MATCHES "Package: pulsebook\n")
  message(FATAL_ERROR "the package is not named pulsebook:\n${out}")
endif()
if(DESKTOP AND NOT out MATCHES "libqt6")
  message(FATAL_ERROR "the package does not depend on Qt:\n${out}")
endif()

# Unpacked into a scratch root, the packaged program runs.
run("dpkg-deb -x" dpkg-deb -x ${debs} ${WORK}/root)
run("pulsebook --version" ${WORK}/root/usr/bin/pulsebook --version)
run("pulsebook signals" ${WORK}/root/usr/bin/pulsebook signals --device ${DEVICE} --kind pin)
if(NOT out MATCHES "RB0")
  message(FATAL_ERROR "the packaged pulsebook lists no pin RB0:\n${out}")
endif()
if(DESKTOP)
  file(READ ${WORK}/root/usr/share/applications/pulsebook.desktop entry)
  if(NOT entry MATCHES "Exec=pulsebook-desktop" OR NOT entry MATCHES "MimeType=application/x-pulsebook-workbook;")
    message(FATAL_ERROR "the launcher entry does not start the app for workbooks:\n${entry}")
  endif()
endif()
# The MIME type as the desktop's database reads it, and a launcher entry its
# validator takes, where those tools are installed.
find_program(UPDATE_MIME update-mime-database)
if(DESKTOP AND UPDATE_MIME)
  file(MAKE_DIRECTORY ${WORK}/mime/packages)
  file(COPY ${WORK}/root/usr/share/mime/packages/pulsebook-workbook.xml DESTINATION ${WORK}/mime/packages)
  run("update-mime-database" ${UPDATE_MIME} ${WORK}/mime)
  file(READ ${WORK}/mime/globs2 globs)
  if(NOT globs MATCHES "application/x-pulsebook-workbook:\\*\\.sbs")
    message(FATAL_ERROR "the MIME database has no *.sbs for the workbook:\n${globs}")
  endif()
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP AND DESKTOP_FILE_VALIDATE)
  run("desktop-file-validate" ${DESKTOP_FILE_VALIDATE} ${WORK}/root/usr/share/applications/pulsebook.desktop)
endif()
