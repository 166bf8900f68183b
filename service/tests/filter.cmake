# The filter-driver control's tests. The real-driver cases write the driver's service key, which
# only one test may hold at a time.
zyn_add_test(service_filter_tests LABEL service NO_MAIN UNICODE_MAIN
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilterDriverControl_test.cpp
             LIBS zyn_service zyn_service_testkit zyn_bdfltlib_client
             DEPENDS zyn_bdfltlib)
# Watch mode opens every file written on the fixed drives: no other test runs beside it.
set_tests_properties(service_filter_tests PROPERTIES RESOURCE_LOCK bdfsfltr_service_key RUN_SERIAL TRUE)
