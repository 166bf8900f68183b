# The router host and the scanner's command handlers and scan events.
target_sources(zyn_service PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RouterHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RPScannerImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RPScannerParts.cpp)
target_link_libraries(zyn_service PUBLIC Router shlwapi)

# --- tests ---
set(_st ${CMAKE_CURRENT_LIST_DIR}/tests)
zyn_add_test(service_rpscanner_tests LABEL service SOURCES ${_st}/RPScannerImpl_test.cpp
             LIBS zyn_service)

# The client of the host's tests, staged as Zynvg.exe (and as an impostor) beside them.
add_executable(rpscanner_client ${_st}/rpscanner_client.cpp)
target_link_libraries(rpscanner_client PRIVATE zyn_links)
target_link_options(rpscanner_client PRIVATE -municode)
zyn_add_test(service_router_host_tests LABEL service NO_MAIN UNICODE_MAIN
             SOURCES ${_st}/RouterHost_test.cpp
             LIBS zyn_service zyn_service_testkit
             DEPENDS Router rpscanner_client)
set_tests_properties(service_router_host_tests PROPERTIES RESOURCE_LOCK zyn_rpscanner_pipe)
