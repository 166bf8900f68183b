# The bindings of the maker's DLLs (white list, other-antivirus detector, quarantine store) and
# the scan-output interface of the main program.
target_sources(zyn_links PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WListDll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WListOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VGOutImpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AVCheckEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SectionMgr.cpp)
# Stowbin.dll is imported by ordinal.
target_link_libraries(zyn_links PUBLIC zyn_guard Stowbin)

# The tests run in a program folder of their own, into which they put the maker's DLLs or not.
set(_t ${CMAKE_CURRENT_LIST_DIR}/tests)
zyn_add_test(links_binding_tests LABEL links NO_MAIN UNICODE_MAIN
             SOURCES ${_t}/bindings_main.cpp ${_t}/wlist_binding_test.cpp
                     ${_t}/avcheck_binding_test.cpp ${_t}/section_test.cpp
             LIBS zyn_links zyn_service_testkit ws2_32
             DEPENDS wlist AVCheck Stowbin links_marker wlist_fixtures)
target_include_directories(links_binding_tests PRIVATE ${CMAKE_SOURCE_DIR}/standins/wlist/tests)
# The signed and unsigned programs the wlist stand-in's build makes, as Wine sees them.
string(REPLACE "/" "\\\\" _fixtures "Z:${CMAKE_BINARY_DIR}/standins/wlist/fixtures")
target_compile_definitions(links_binding_tests PRIVATE "ZYN_WLIST_FIXTURES=\"${_fixtures}\"")
# The viewer's mutex and window title are machine-wide, and its stand-in window shows on the
# display, where it could cover a screenshot.
set_tests_properties(links_binding_tests PROPERTIES RESOURCE_LOCK "ZynRidad;zyn_display")
