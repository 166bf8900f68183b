# Tests of the information call, resources, signatures, trust and the engine's COM registration.
set(_t ${CMAKE_CURRENT_LIST_DIR})

# The test key. Its object file defines ZBMakerPublicKey(), which takes the place of the
# build's key in the tests that link it.
add_library(zyn_base_testkey OBJECT ${_t}/ZBTestKey.cpp ${_t}/ZBTestMakerKey.cpp)
target_link_libraries(zyn_base_testkey PUBLIC zyn_base_testsupport)

zyn_add_test(zb_signature_test LABEL base SOURCES ${_t}/ZBSignatureTest.cpp LIBS zyn_base_testkey)
zyn_add_test(zb_resource_test LABEL base SOURCES ${_t}/ZBRCFromFileTest.cpp LIBS zyn_base_testsupport version)
zyn_add_host_test(zb_resource_codepage_test LABEL base
  COMMAND ${ZYN_PYTHON} ${_t}/codepage_test.py $<TARGET_FILE:zb_resource_test>
  DEPENDS zb_resource_test)
zyn_add_test(zb_info_test LABEL base SOURCES ${_t}/ZBPEInfoTest.cpp LIBS zyn_base_testkey)

# The stand-in WinTrust that the trust test stages beside a copy of itself.
add_library(zb_fakewintrust SHARED EXCLUDE_FROM_ALL ${_t}/FakeWintrust.cpp ${_t}/FakeWintrust.def)
set_target_properties(zb_fakewintrust PROPERTIES PREFIX "")
zyn_add_test(zb_trust_test LABEL base SOURCES ${_t}/ZBTrustTest.cpp LIBS zyn_base_testkey DEPENDS zb_fakewintrust)
zyn_add_test(zb_engine_registrar_test LABEL base SOURCES ${_t}/ZBEngineComRegistrarTest.cpp
             LIBS zyn_base_testsupport DEPENDS zyn_scan zyn_bdfltlib)
zyn_add_test(zb_signer_test LABEL base SOURCES ${_t}/ZBSignerHostTest.cpp LIBS zyn_base_testkey)
zyn_add_host_test(zb_signer_osslsigncode_test LABEL base
  COMMAND ${ZYN_PYTHON} ${_t}/signer_test.py $<TARGET_FILE:zb_signer_test>
  DEPENDS zb_signer_test)
# Mutation fuzzing of the resource reader, the version strings, the maker resource and the
# whole information call.
zyn_add_test(zb_infofuzz_test LABEL base SOURCES ${_t}/ZBInfoFuzzTest.cpp LIBS zyn_base_testkey TIMEOUT 240)
