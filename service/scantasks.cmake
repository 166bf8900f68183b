# The on-demand scan tasks: the task engine, the scan targets and their walk, the pre-count and
# the process step.
target_sources(zyn_service PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ListTasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreCount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanTargets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanTaskBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanTaskEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanTaskHolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanTaskSystem.cpp)
target_link_libraries(zyn_service PUBLIC shlwapi ole32 oleaut32)

zyn_add_test(service_scantask_tests LABEL service NO_MAIN UNICODE_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ScanTaskEngine_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/tests/ListTasks_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/tests/ScanTaskFakes.cpp
             LIBS zyn_service zyn_service_testkit)

# The scan tasks inside the service's scanner, with the real engine, quarantine store and
# forced-delete library.
zyn_add_test(service_scantask_engine_tests LABEL service NO_MAIN UNICODE_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ScanTaskService_test.cpp
             LIBS zyn_service zyn_service_testkit zyn_scan_testkit
             DEPENDS zyn_scan zyn_wrapper Stowbin wlist antirk CrashReport Router)
# The forced delete adds to the machine's pending-rename list.
set_tests_properties(service_scantask_engine_tests PROPERTIES RESOURCE_LOCK zyn_pending_renames)
