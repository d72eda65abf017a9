# Writes the manual page of pulsebook with help2man, at build time:
#   cmake -DCLI=<pulsebook> -DHELP2MAN=<help2man> -DINCLUDE=<pulsebook.h2m> -DOUT=<pulsebook.1> -P man_page.cmake
# The page holds the program's --help and version and, in a COMMANDS
# section, the --help of every command the program lists, so the page says
# what the binary says.
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed")
endif()

# The commands: the lines under "Subcommands:", each "  <name>  <what it does>".
string(REGEX REPLACE ".*\nSubcommands:\n" "" listed "${help}")
string(REPLACE "\n" ";" lines "${listed}")
set(section "[COMMANDS]\n")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^  ([a-z][a-z-]*) ")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  execute_process(COMMAND ${CLI} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} ${name} --help failed")
  endif()
  # Preformatted, with the characters roff would read as requests escaped.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND section ".SS ${name}\n.nf\n${text}.fi\n")
endforeach()
get_filename_component(dir ${OUT} DIRECTORY)
file(WRITE ${dir}/pulsebook-commands.h2m "${section}")

# The version is the first line of --version (the others name libraries).
execute_process(COMMAND ${CLI} --version OUTPUT_VARIABLE version)
string(REGEX MATCH "^pulsebook ([^\n]+)" version "${version}")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 "--version-string=${CMAKE_MATCH_1}"
                        "--name=stimulus workbooks for microcontroller simulation"
                        --include=${INCLUDE} --include=${dir}/pulsebook-commands.h2m --output=${OUT} ${CLI}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
