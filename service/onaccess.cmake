# The on-access file check, the infected-file handling and the process watch.
target_sources(zyn_service PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileStateCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlOnAccessDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InfectedFileHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessengerWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnAccessCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnAccessProtection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanContext.cpp)

# --- tests: each program runs in a program folder of its own (store, white list, log) ---
add_library(zyn_onaccess_testkit STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/OnAccessTestKit.cpp)
target_link_libraries(zyn_onaccess_testkit PUBLIC zyn_service zyn_service_testkit GTest::gmock)

add_executable(onaccess_sleeper ${CMAKE_CURRENT_LIST_DIR}/tests/onaccess_sleeper.cpp)
target_link_options(onaccess_sleeper PRIVATE -municode)

foreach(suite OnAccessCheck InfectedFileHandler ProcessWatch)
  string(TOLOWER ${suite} lower)
  zyn_add_test(service_${lower}_tests LABEL service NO_MAIN UNICODE_MAIN
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${suite}_test.cpp
               LIBS zyn_onaccess_testkit zyn_scan_testkit
               DEPENDS Stowbin wlist antirk zyn_scan zyn_wrapper zyn_bdfltlib CrashReport onaccess_sleeper)
  # the quarantine store and the pending renames of the forced delete are machine-wide
  set_tests_properties(service_${lower}_tests PROPERTIES RESOURCE_LOCK zyn_pending_renames)
endforeach()
