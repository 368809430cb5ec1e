# The tool's manual page, made at build time from the tool's own help (every
# command's --help, printed from its option definitions) by
# tools/systeminfo/man/make-man-page.sh, and its bash completion; both
# installed with the tool.
install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/systeminfo.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME systeminfo)

set(man_page ${CMAKE_CURRENT_BINARY_DIR}/man/systeminfo.1)
set(man_script ${PROJECT_SOURCE_DIR}/tools/systeminfo/man/make-man-page.sh)
# The page is made by running the tool: on a cross build, through the emulator.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "No emulator for the target: the tool's manual page is not made")
  return()
endif()
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
  COMMAND bash ${man_script} ${man_page} ${CMAKE_CROSSCOMPILING_EMULATOR}
          $<TARGET_FILE:systeminfo_tool>
  DEPENDS systeminfo_tool ${man_script}
  COMMENT "Manual page of systeminfo"
  VERBATIM)
add_custom_target(systeminfo_man ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(SYSTEMINFO_MAN_PAGE ${man_page})

# systeminfo-board(5) and the JSON Schemas of the board files, from the key
# reference the tool prints (tools/systeminfo/keys/).
set(board_page ${CMAKE_CURRENT_BINARY_DIR}/man/systeminfo-board.5)
set(schema_dir ${CMAKE_CURRENT_BINARY_DIR}/schema)
set(reference_script ${PROJECT_SOURCE_DIR}/tools/systeminfo/keys/make-reference-files.sh)
add_custom_command(OUTPUT ${board_page} ${schema_dir}/model.schema.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
  COMMAND bash ${reference_script} ${board_page} ${schema_dir} ${CMAKE_CROSSCOMPILING_EMULATOR}
          $<TARGET_FILE:systeminfo_tool>
  DEPENDS systeminfo_tool ${reference_script}
  COMMENT "Key reference of the board files: manual page and schemas"
  VERBATIM)
add_custom_target(systeminfo_reference ALL DEPENDS ${board_page} ${schema_dir}/model.schema.json)
install(FILES ${board_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(DIRECTORY ${schema_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/systeminfo/schema
  FILES_MATCHING PATTERN "*.schema.json")
set(SYSTEMINFO_BOARD_MAN_PAGE ${board_page})
set(SYSTEMINFO_SCHEMA_DIR ${schema_dir})
