# Writes a text file for the Windows zip: cmake -DINPUT=FILE -DOUTPUT=FILE
# [-DGROFF=PROGRAM] -P windows-text.cmake
#
# With GROFF, INPUT is a manual page and is rendered as plain text: no bold
# or underline made of backspaces, which Notepad would show as they are.
# The result must be ASCII (Notepad guesses the code page of anything else)
# and is written with CR LF line ends.

if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT}
                  OUTPUT_VARIABLE content ERROR_VARIABLE messages RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
    message(FATAL_ERROR "groff could not render ${INPUT} (status ${status}):\n${messages}")
  endif()
else()
  file(READ ${INPUT} content)
endif()

string(REGEX MATCH "[^\t\n -~]" stray "${content}")
if(NOT stray STREQUAL "")
  message(FATAL_ERROR "${INPUT}: a character outside printable ASCII would not show the same in every Notepad")
endif()
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE ${OUTPUT} "${content}")
