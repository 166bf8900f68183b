# The filter-driver library's tests. They write the driver's service key, which only one test
# may hold at a time.
zyn_add_test(bdfltlib_tests LABEL standins NO_MAIN UNICODE_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlDriver_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/FlDriverKey_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/FlTestDriver.cpp
             LIBS zyn_bdfltlib zyn_bdfltlib_core zyn_testkit
             DEPENDS zyn_bdfltlib)
# Watch mode opens every file written on the fixed drives: no other test runs beside it.
set_tests_properties(bdfltlib_tests PROPERTIES RESOURCE_LOCK bdfsfltr_service_key RUN_SERIAL TRUE)

add_executable(bdfltlib_watch_probe ${CMAKE_CURRENT_LIST_DIR}/FlWatchProbe.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FlTestDriver.cpp)
target_link_libraries(bdfltlib_watch_probe PRIVATE zyn_bdfltlib zyn_testkit)
target_link_options(bdfltlib_watch_probe PRIVATE -municode)
zyn_add_host_test(bdfltlib_watch_native_test LABEL standins
                  COMMAND ${ZYN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/watch_native_test.py
                          $<TARGET_FILE:bdfltlib_watch_probe>
                  DEPENDS bdfltlib_watch_probe zyn_bdfltlib)
set_tests_properties(bdfltlib_watch_native_test PROPERTIES RESOURCE_LOCK bdfsfltr_service_key RUN_SERIAL TRUE)
