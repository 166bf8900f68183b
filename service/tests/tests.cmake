# The service's tests. Unit tests run in the build's bin folder; the tests that drive Zynrp.exe
# stage a program folder of their own.
zyn_add_test(service_unit_tests LABEL service
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/Md5Key_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/WhiteCache_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/ServiceLoop_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/Bindings_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/SecurityCenter_test.cpp
             LIBS zyn_service zyn_service_testkit
             DEPENDS antirk)
# The session manager's pending-rename list is machine-wide (the forced-delete tests use it).
set_tests_properties(service_unit_tests PROPERTIES RESOURCE_LOCK zyn_pending_renames)

add_executable(whitecache_tool ${CMAKE_CURRENT_LIST_DIR}/whitecache_tool.cpp)
target_link_libraries(whitecache_tool PRIVATE zyn_service)
target_link_options(whitecache_tool PRIVATE -municode)
zyn_add_host_test(service_whitecache_persist_test LABEL service
                  COMMAND ${ZYN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/whitecache_persist_test.py
                          $<TARGET_FILE:whitecache_tool>
                  DEPENDS whitecache_tool)

add_executable(quit_sender ${CMAKE_CURRENT_LIST_DIR}/quit_sender.cpp)
target_link_libraries(quit_sender PRIVATE zyn_links)
target_link_options(quit_sender PRIVATE -municode)
zyn_add_test(service_process_tests LABEL service NO_MAIN UNICODE_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceProcess_test.cpp
             LIBS zyn_service zyn_service_testkit
             DEPENDS Zynrp quit_sender Stowbin wlist antirk CrashReport zyn_scan zyn_wrapper Router zyn_bdfltlib)
# The service "Zynrp", the OnAccess pipe names and the router pipe are machine-wide.
set_tests_properties(service_process_tests PROPERTIES RESOURCE_LOCK
                     "zyn_service_zynrp;zyn_onaccess_pipes;zyn_rpscanner_pipe")

zyn_add_test(service_rpout_tests LABEL service NO_MAIN UNICODE_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/RPOutImpl_test.cpp
             LIBS zyn_service zyn_service_testkit
             DEPENDS Stowbin wlist antirk)
