# The suite links the compiler's runtime as DLLs (libgcc_s_dw2-1, libstdc++-6, libwinpthread-1)
# and ships them in the program folder: the scan engine throws C++ exception objects that the
# service catches, and DWARF unwinding crosses a DLL boundary only with one shared unwinder.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                OUTPUT_VARIABLE _gcc_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _cxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(_pthread_dll libwinpthread-1.dll PATHS /usr/${ZYN_CROSS}/lib NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
set(ZYN_RUNTIME_DLLS ${_gcc_dll} ${_cxx_dll} ${_pthread_dll} CACHE INTERNAL "")
foreach(dll ${ZYN_RUNTIME_DLLS})
  if(NOT EXISTS ${dll})
    message(FATAL_ERROR "runtime DLL not found: ${dll}")
  endif()
endforeach()
zyn_install_files(DESTINATION . FILES ${ZYN_RUNTIME_DLLS})
add_link_options(-shared-libgcc)
