# The tool's manual page, made at build time by help2man from its own --help
# and --version, and its bash completion; both installed with the tool.
install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/systeminfo.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME systeminfo)

find_program(SYSTEMINFO_HELP2MAN help2man)
if(SYSTEMINFO_HELP2MAN)
  set(man_page ${CMAKE_CURRENT_BINARY_DIR}/man/systeminfo.1)
  # help2man runs the program it is given: on a cross build, a script that
  # runs the tool through the emulator.
  set(man_program $<TARGET_FILE:systeminfo_tool>)
  if(CMAKE_CROSSCOMPILING)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
      message(STATUS "No emulator for the target: the tool's manual page is not made")
      return()
    endif()
    string(REPLACE ";" " " emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(man_program ${CMAKE_CURRENT_BINARY_DIR}/man/run/systeminfo)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/systeminfo.sh
      CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:systeminfo_tool> \"$@\"\n")
    set(man_wrap COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man/run
      COMMAND install -m 755 ${CMAKE_CURRENT_BINARY_DIR}/man/systeminfo.sh ${man_program})
  endif()
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    ${man_wrap}
    COMMAND ${SYSTEMINFO_HELP2MAN} --no-info --no-discard-stderr
            --name "the configuration service of the set against a board tree"
            --section 1 --output ${man_page} ${man_program}
    DEPENDS systeminfo_tool
    COMMENT "Manual page of systeminfo"
    VERBATIM)
  add_custom_target(systeminfo_man ALL DEPENDS ${man_page})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found (scripts/setup.sh installs it): no manual page for the tool")
endif()
