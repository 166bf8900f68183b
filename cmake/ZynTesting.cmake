# Tests run under Wine: ctest hands every test executable to scripts/wine-run.sh, which runs it
# in this build folder's private prefix inside the persistent Wine session.
enable_testing()
set(ZYN_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR})
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZYN_WINE_RUN})
# Host-side tests use Debian's interpreter, whose packages (cryptography) the setup installs.
find_program(ZYN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(ZYN_TEST_LABELS platform base links service uikit app viewer auxiliary standins e2e)

# zyn_add_test(NAME LABEL label SOURCES ... [LIBS ...] [DEPENDS target ...] [TIMEOUT s]
#              [NO_MAIN] [UNICODE_MAIN])
# One GoogleTest executable, registered as one ctest test labelled by subsystem. DEPENDS names
# programs and DLLs the test starts or loads, so that they are built before it runs.
function(zyn_add_test name)
  cmake_parse_arguments(T "NO_MAIN;UNICODE_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT T_LABEL IN_LIST ZYN_TEST_LABELS)
    message(FATAL_ERROR "${name}: LABEL must be one of ${ZYN_TEST_LABELS}")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_UNICODE_MAIN)
    target_link_options(${name} PRIVATE -municode)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "ZYN_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZYN_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# zyn_add_host_test(NAME LABEL label COMMAND ${ZYN_PYTHON} script.py ... [DEPENDS target ...] [TIMEOUT s])
# A test driven from the Linux side (Python), which starts Wine programs itself through
# ZYN_WINE_RUN; used where an independent reader or a real peer lives on the host.
function(zyn_add_host_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "COMMAND;DEPENDS" ${ARGN})
  if(NOT T_LABEL IN_LIST ZYN_TEST_LABELS)
    message(FATAL_ERROR "${name}: LABEL must be one of ${ZYN_TEST_LABELS}")
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  string(REPLACE ";" " " _run "${ZYN_WINE_RUN}")
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "ZYN_WINE_RUN=${_run};ZYN_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZYN_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_DEPENDS)
    set(_all ${name}_deps)
    add_custom_target(${_all} ALL DEPENDS ${T_DEPENDS})
  endif()
endfunction()
