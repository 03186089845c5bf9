# The Windows download: a zip that stands alone. Beside the programs, a
# sample picture for README.txt's first commands, the licence and the
# manual pages as plain text. Every text is ASCII with CR LF line ends, so
# that Notepad, whatever its version and code page, shows it as written.

set(PCP_WINDOWS_TEXT_DIR ${CMAKE_CURRENT_BINARY_DIR}/windows-zip)

# README.txt names the version; LICENSE.txt is the licence as it is.
configure_file(packaging/windows/README.txt.in ${PCP_WINDOWS_TEXT_DIR}/README.lf @ONLY)
set(PCP_WINDOWS_TEXTS)
foreach(text IN ITEMS README LICENSE)
  if(text STREQUAL README)
    set(input ${PCP_WINDOWS_TEXT_DIR}/README.lf)
  else()
    set(input ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  endif()
  add_custom_command(OUTPUT ${PCP_WINDOWS_TEXT_DIR}/${text}.txt
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${PCP_WINDOWS_TEXT_DIR}/${text}.txt
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-text.cmake
                     DEPENDS ${input} cmake/windows-text.cmake
                     COMMENT "Writing ${text}.txt for Windows")
  list(APPEND PCP_WINDOWS_TEXTS ${PCP_WINDOWS_TEXT_DIR}/${text}.txt)
endforeach()

# The manual pages are the reference for every message and exit status;
# they are rendered from their sources at each build, never kept twice.
find_program(PCP_GROFF groff REQUIRED)
set(PCP_WINDOWS_MANUALS)
foreach(page IN LISTS PCP_MANUAL_PAGES)
  get_filename_component(name ${page} NAME_WE)
  set(text ${PCP_WINDOWS_TEXT_DIR}/manual/${name}.txt)
  add_custom_command(OUTPUT ${text}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${page} -DOUTPUT=${text}
                             -DGROFF=${PCP_GROFF} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-text.cmake
                     DEPENDS ${page} cmake/windows-text.cmake
                     COMMENT "Rendering ${name}(1) as text for Windows")
  list(APPEND PCP_WINDOWS_MANUALS ${text})
endforeach()
add_custom_target(windows_zip_texts ALL DEPENDS ${PCP_WINDOWS_TEXTS} ${PCP_WINDOWS_MANUALS})

install(TARGETS ${PCP_PROGRAMS} RUNTIME DESTINATION .)
install(FILES ${PCP_WINDOWS_TEXTS} samples/coffee.jpg samples/coffee.bmp
        DESTINATION .)
install(FILES ${PCP_WINDOWS_MANUALS} DESTINATION manual)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME windows-x86_64)
