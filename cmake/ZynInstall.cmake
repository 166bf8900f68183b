# The program folder: every file that ships is installed through these functions, stripped of
# its debugging information, and listed for the tests. At the end of the configuration the list
# becomes bin/program-folder.txt (paths relative to the program folder, one a line), which the
# test kit stages from, and the target zyn_program_folder, which builds everything on it.
#
# zyn_install_programs(target ...)
#   programs and DLLs, into the program folder
# zyn_install_files(DESTINATION folder FILES file ...)
#   data files, into `folder` of the program folder ("." for the folder itself); they are copied
#   to the same place under bin/ as well, where the build's programs and tests find them
# zyn_install_generated(TARGET target DESTINATION folder FILES file ...)
#   data files that `target` writes at build time under bin/<folder>/ (given relative to it),
#   into `folder` of the program folder

function(_zyn_list_program_file entry)
  set_property(GLOBAL APPEND PROPERTY ZYN_PROGRAM_FOLDER_ENTRIES "${entry}")
endfunction()

# Strips an installed file in place; `relative` may hold generator expressions.
function(_zyn_strip_installed relative)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                \"\${CMAKE_INSTALL_PREFIX}/${relative}\" COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

function(zyn_install_programs)
  foreach(target ${ARGN})
    install(TARGETS ${target} RUNTIME DESTINATION .)
    _zyn_strip_installed("$<TARGET_FILE_NAME:${target}>")
    _zyn_list_program_file("$<TARGET_FILE_NAME:${target}>")
    set_property(GLOBAL APPEND PROPERTY ZYN_PROGRAM_FOLDER_TARGETS ${target})
  endforeach()
endfunction()

function(zyn_install_files)
  cmake_parse_arguments(I "" "DESTINATION" "FILES" ${ARGN})
  if(NOT I_DESTINATION OR NOT I_FILES)
    message(FATAL_ERROR "zyn_install_files: DESTINATION and FILES are required")
  endif()
  foreach(file ${I_FILES})
    get_filename_component(source ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    if(I_DESTINATION STREQUAL ".")
      set(relative ${name})
      set(windows ${name})
    else()
      set(relative ${I_DESTINATION}/${name})
      string(REPLACE "/" "\\" windows ${relative})
    endif()
    configure_file(${source} ${CMAKE_BINARY_DIR}/bin/${relative} COPYONLY)
    install(FILES ${source} DESTINATION ${I_DESTINATION})
    if(name MATCHES "\\.(dll|DLL|exe)$")
      _zyn_strip_installed("${relative}")
    endif()
    _zyn_list_program_file("${windows}")
  endforeach()
endfunction()

function(zyn_install_generated)
  cmake_parse_arguments(I "" "TARGET;DESTINATION" "FILES" ${ARGN})
  if(NOT I_TARGET OR NOT I_DESTINATION OR NOT I_FILES)
    message(FATAL_ERROR "zyn_install_generated: TARGET, DESTINATION and FILES are required")
  endif()
  foreach(file ${I_FILES})
    get_filename_component(folder ${file} DIRECTORY)
    set(relative ${I_DESTINATION}/${file})
    install(FILES ${CMAKE_BINARY_DIR}/bin/${relative} DESTINATION ${I_DESTINATION}/${folder})
    string(REPLACE "/" "\\" windows ${relative})
    _zyn_list_program_file("${windows}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZYN_PROGRAM_FOLDER_TARGETS ${I_TARGET})
endfunction()

function(_zyn_write_program_folder)
  get_property(entries GLOBAL PROPERTY ZYN_PROGRAM_FOLDER_ENTRIES)
  get_property(targets GLOBAL PROPERTY ZYN_PROGRAM_FOLDER_TARGETS)
  list(JOIN entries "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bin/program-folder.txt CONTENT "${content}\n")
  add_custom_target(zyn_program_folder)
  add_dependencies(zyn_program_folder ${targets})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zyn_write_program_folder)
