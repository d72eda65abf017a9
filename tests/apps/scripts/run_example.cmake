# Replays one example script from a scratch copy of examples/ (so that what it
# saves lands there) and compares its transcript, whole, with the script's
# .expected file. The scratch folder's full path, where the component shows
# one, reads as <scratch>. With PULSEBOOK_UPDATE_EXPECTED=1 in the
# environment it writes the .expected file instead.
#
#   cmake -DCLI=<pulsebook> -DEXAMPLES=<examples/> -DNAME=<script name>
#         -DINPUT=file|stdin -DSCRATCH=<folder> -P run_example.cmake
foreach(var CLI EXAMPLES NAME INPUT SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_example.cmake: -D${var}=... is missing")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${EXAMPLES}/scripts ${EXAMPLES}/devices DESTINATION ${SCRATCH})
set(folder ${SCRATCH}/scripts)

# Testbench headers carry the time: a fixed one.
set(ENV{SOURCE_DATE_EPOCH} 1246611903)
if(INPUT STREQUAL "stdin")
  execute_process(COMMAND ${CLI} script - INPUT_FILE ${folder}/${NAME}.script WORKING_DIRECTORY ${folder}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${CLI} script ${NAME}.script WORKING_DIRECTORY ${folder}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
endif()

file(REAL_PATH ${SCRATCH} real)
string(REPLACE "${real}" "<scratch>" out "${out}")
string(REPLACE "${SCRATCH}" "<scratch>" out "${out}")
file(WRITE ${SCRATCH}/${NAME}.actual "${out}")

if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME}.script ended with status ${status}:\n${err}")
endif()
# PULSEBOOK_UPDATE_EXPECTED=1 writes the transcript as the expected one, as
# for the command line's tests (tests/apps/golden.h).
if(DEFINED ENV{PULSEBOOK_UPDATE_EXPECTED} AND NOT "$ENV{PULSEBOOK_UPDATE_EXPECTED}" STREQUAL ""
   AND NOT "$ENV{PULSEBOOK_UPDATE_EXPECTED}" STREQUAL "0")
  file(WRITE ${EXAMPLES}/scripts/${NAME}.expected "${out}")
  return()
endif()
file(READ ${EXAMPLES}/scripts/${NAME}.expected expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "The transcript of ${NAME}.script differs from ${NAME}.expected:\n"
                      "  diff ${EXAMPLES}/scripts/${NAME}.expected ${SCRATCH}/${NAME}.actual")
endif()
