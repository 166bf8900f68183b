# The router client library, the scan channel's protocol and proxy, the trusted list, the day
# logs and ToKill.dat.
target_sources(zyn_links PRIVATE
  IOVec.cpp
  RouterPendingRequest.cpp
  RouterClient.cpp
  RouterApi.cpp
  RPScannerProxy.cpp
  Base64Code.cpp
  TrustList.cpp
  LegacyTrustList.cpp
  LogFile.cpp
  DayLog.cpp
  RealtimeLog.cpp
  ToKillList.cpp)
target_link_libraries(zyn_links PUBLIC zyn_com ole32 oleaut32)

set(_rt ${CMAKE_CURRENT_SOURCE_DIR}/tests)

# The other end of the router tests: an endpoint in a process of its own.
add_executable(router_peer ${_rt}/router_peer.cpp)
target_link_libraries(router_peer PRIVATE zyn_links)

zyn_add_test(links_router_tests LABEL links SOURCES ${_rt}/router_test.cpp LIBS zyn_links Router
             DEPENDS router_peer Router)

# The proxy talks on the fixed pipe "\\.\pipe\RPScanner": tests that serve it never run side by side.
zyn_add_test(links_rpscanner_tests LABEL links SOURCES ${_rt}/rpscanner_proxy_test.cpp LIBS zyn_links Router
             DEPENDS Router)
set_tests_properties(links_rpscanner_tests PROPERTIES RESOURCE_LOCK zyn_rpscanner_pipe)

# Files of the program folder, each test program in a staged folder of its own.
foreach(name trustlist daylog tokill)
  zyn_add_test(links_${name}_tests LABEL links NO_MAIN
               SOURCES ${_rt}/${name}_test.cpp ${_rt}/staged_main.cpp ${_rt}/golden.cpp
               LIBS zyn_links zyn_service_testkit)
endforeach()
