# cmake -DGROFF=groff -DPAGE=unshift.1 -DTEXT=unshift.txt -P plain_text_manual.cmake
#
# Renders the manual page as plain text for Windows, which has no man: no
# overstriking (the ASCII device draws a bullet as two characters over each
# other, of which the second is kept) and CRLF line ends, which Notepad
# wants.  Its only date is the one the page itself gives.  Run by CMake
# alone, so that a Windows build needs no shell.
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GROFF} could not render ${PAGE}: ${status}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
