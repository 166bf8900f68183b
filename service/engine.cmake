# The scan-engine adapter. The engine (SCAN.DLL, Wrapper.dll) is linked at load time.
target_sources(zyn_service PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BDScanner.cpp ${CMAKE_CURRENT_LIST_DIR}/BDScannerRegistry.cpp)
target_link_libraries(zyn_service PUBLIC zyn_scan zyn_wrapper zyn_com)

zyn_add_test(service_engine_tests LABEL service
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/BDScanner_test.cpp
             LIBS zyn_service zyn_service_testkit zyn_scan_testkit
             DEPENDS zyn_scan zyn_wrapper CrashReport)
