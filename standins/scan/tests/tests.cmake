# The engine's tests drive SCAN.DLL and Wrapper.dll through their entry points, on real files.
add_library(zyn_scan_testkit STATIC ${CMAKE_CURRENT_LIST_DIR}/testkit/EngineFixture.cpp)
target_include_directories(zyn_scan_testkit PUBLIC ${CMAKE_CURRENT_LIST_DIR}/testkit)
target_link_libraries(zyn_scan_testkit PUBLIC zyn_testkit zyn::minizip)

zyn_add_test(scan_engine_tests LABEL standins
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanEngine_test.cpp ${CMAKE_CURRENT_LIST_DIR}/ScanRobustness_test.cpp
             LIBS zyn_scan zyn_wrapper zyn_scan_testkit oleaut32 advapi32
             DEPENDS zyn_scan zyn_wrapper)
