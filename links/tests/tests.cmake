# Tests of the process links. The OnAccess pipe names, the service name "Zynrp", the
# "/safemode" mutex and the machine id are machine-wide: tests that use them hold a resource
# lock, so that they never run beside another test that uses them.
set(_t ${CMAKE_CURRENT_LIST_DIR})

add_executable(onaccess_peer ${_t}/onaccess_peer.cpp)
target_link_libraries(onaccess_peer PRIVATE zyn_links)
target_link_options(onaccess_peer PRIVATE -municode)

add_executable(links_dummy_service ${_t}/dummy_service.cpp)
target_link_options(links_dummy_service PRIVATE -municode)
add_executable(links_marker ${_t}/marker.cpp)
target_link_options(links_marker PRIVATE -municode)

# Version-resource fixtures: a small one and one above the 16,383-byte limit.
foreach(size small large)
  add_library(links_version_${size} SHARED ${_t}/version_fixture.c ${_t}/version_${size}.rc)
  set_target_properties(links_version_${size} PROPERTIES PREFIX "")
endforeach()

zyn_add_test(links_pipe_tests LABEL links SOURCES ${_t}/pipe_test.cpp LIBS zyn_links)

zyn_add_test(links_task_tests LABEL links SOURCES ${_t}/task_test.cpp LIBS zyn_links)

# Settings and system functions in a program folder of their own (the test stages itself).
zyn_add_test(links_folder_tests LABEL links NO_MAIN
             SOURCES ${_t}/staged_main.cpp ${_t}/settings_test.cpp ${_t}/system_test.cpp
             LIBS zyn_links zyn_service_testkit
             DEPENDS Zynverify links_version_small links_version_large)
set_tests_properties(links_folder_tests PROPERTIES RESOURCE_LOCK zyn_machine_guid)

zyn_add_test(links_service_tests LABEL links SOURCES ${_t}/service_test.cpp
             LIBS zyn_links zyn_service_testkit DEPENDS links_dummy_service links_marker)
set_tests_properties(links_service_tests PROPERTIES RESOURCE_LOCK zyn_service_zynrp)

zyn_add_test(links_onaccess_tests LABEL links SOURCES ${_t}/onaccess_test.cpp
             LIBS zyn_links zyn_service_testkit DEPENDS onaccess_peer TIMEOUT 600)
set_tests_properties(links_onaccess_tests PROPERTIES RESOURCE_LOCK zyn_onaccess_pipes)
