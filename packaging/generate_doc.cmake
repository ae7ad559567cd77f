# Writes OUT from what voltarc-cli (CLI) makes: MODE "man" is the man page IN with its
# generated parts made anew, MODE "bash" the bash completion. With VERSION set, @VERSION@
# becomes it (the installed page); without, the file stays a template (the source copy).
cmake_minimum_required(VERSION 3.25)  # new policies: "@VERSION@" below stays literal
if(MODE STREQUAL "man")
  execute_process(COMMAND ${CLI} help --man ${IN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${CLI} help --bash-completion OUTPUT_VARIABLE text RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "voltarc-cli could not make ${OUT} (exit status ${status})")
endif()
if(DEFINED VERSION)
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
endif()
file(WRITE ${OUT} "${text}")
