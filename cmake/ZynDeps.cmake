# The third-party libraries, built by scripts/build-deps.sh from Debian's source packages into
# ZYN_DEPS_DIR (include/ and lib/ of static i686 archives).
set(_inc ${ZYN_DEPS_DIR}/include)
function(zyn_import name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${ZYN_DEPS_DIR}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES ${_inc})
  if(ARGN)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${ARGN})
  endif()
endfunction()

zyn_import(zyn::zlib libz.a)
zyn_import(zyn::minizip libminizip.a zyn::zlib)
zyn_import(zyn::png libpng16.a zyn::zlib)
zyn_import(zyn::tinyxml libtinyxml.a)
set_property(TARGET zyn::tinyxml APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
zyn_import(zyn::crypto libcrypto.a ws2_32 crypt32 user32 advapi32 gdi32)
# SQLCipher keeps the sqlite3_* names (header sqlite3.h); the plain SQLite 3.40 build has every
# public name renamed to zplain_sqlite3_* and is used through sqlite3plain.h.
zyn_import(zyn::sqlcipher libsqlcipher.a zyn::crypto)
set_property(TARGET zyn::sqlcipher APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SQLITE_HAS_CODEC)
zyn_import(zyn::sqlite libsqlite3plain.a)

# GoogleTest, cross-built from Debian's source with the rest of the tree.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
