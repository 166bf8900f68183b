# The information call, resources, signatures, trust and the engine's COM registration.
target_sources(zyn_base PRIVATE
  ZBBigNum.cpp
  ZBEngineComRegistrar.cpp
  ZBMakerKey.cpp
  ZBMakerSignature.cpp
  ZBPEInfo.cpp
  ZBPEInfoItems.cpp
  ZBPEInfoSigner.cpp
  ZBPEInfoTrust.cpp
  ZBPEPublic.cpp
  ZBProgramPath.cpp
  ZBRCFromFile.cpp
  ZBSignature.cpp
  ZBSignatureResource.cpp
  ZBSignerCache.cpp
  ZBVersionBlock.cpp)
target_link_libraries(zyn_base PUBLIC shlwapi ole32 advapi32)

# The maker's public key is a build input: the PEM file named here becomes the key record the
# maker signature resource is checked against. The default key in keys/ is a placeholder whose
# private half does not exist, so that a build without the maker's key accepts no resource.
set(ZYN_MAKER_PUBLIC_KEY ${CMAKE_CURRENT_SOURCE_DIR}/keys/maker_public.pem CACHE FILEPATH
    "RSA-1024 public key (PEM) of the maker's signature resource")
set(_key_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(OUTPUT ${_key_dir}/ZBMakerKey.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_key_dir}
  COMMAND ${ZYN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tools/key_record.py ${ZYN_MAKER_PUBLIC_KEY} ${_key_dir}/ZBMakerKey.inc
  DEPENDS ${ZYN_MAKER_PUBLIC_KEY} ${CMAKE_CURRENT_SOURCE_DIR}/tools/key_record.py
  COMMENT "Maker public key record")
target_sources(zyn_base PRIVATE ${_key_dir}/ZBMakerKey.inc)
set_source_files_properties(ZBMakerKey.cpp PROPERTIES INCLUDE_DIRECTORIES ${_key_dir}
                            OBJECT_DEPENDS ${_key_dir}/ZBMakerKey.inc)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/info_tests.cmake OPTIONAL)

# The information call against pefile (bench/peinfo.sh); never part of the default build or of ctest.
add_executable(zb_peinfo_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/peinfo_bench.cpp)
target_link_libraries(zb_peinfo_bench PRIVATE zyn_base)
target_link_options(zb_peinfo_bench PRIVATE -municode)
