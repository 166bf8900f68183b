# The filter-driver control. BDFLTLIB.DLL is linked at load time.
target_sources(zyn_service PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FilterDriverControl.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FilterDriverLib.cpp
               ${CMAKE_CURRENT_LIST_DIR}/FilterDriverSystem.cpp
               ${CMAKE_CURRENT_LIST_DIR}/MonitorCheckDriver.cpp)
target_link_libraries(zyn_service PUBLIC zyn_bdfltlib shlwapi)

include(${CMAKE_CURRENT_LIST_DIR}/tests/filter.cmake OPTIONAL)
