# liblzma: Debian's on Linux; on Windows the static one that the set-up
# script cross-built into the cache.
if(WIN32)
  set(QF_MINGW_LZMA "${QF_CACHE_DIR}/mingw-liblzma")
  if(NOT EXISTS "${QF_MINGW_LZMA}/lib/liblzma.a")
    message(FATAL_ERROR "static mingw liblzma missing in ${QF_MINGW_LZMA}: run scripts/setup.sh")
  endif()
  add_library(qf_lzma STATIC IMPORTED GLOBAL)
  set_target_properties(qf_lzma PROPERTIES
    IMPORTED_LOCATION "${QF_MINGW_LZMA}/lib/liblzma.a"
    INTERFACE_INCLUDE_DIRECTORIES "${QF_MINGW_LZMA}/include"
    INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)
else()
  find_library(QF_LZMA_LIBRARY lzma REQUIRED)
  find_path(QF_LZMA_INCLUDE lzma.h REQUIRED)
  add_library(qf_lzma UNKNOWN IMPORTED GLOBAL)
  set_target_properties(qf_lzma PROPERTIES
    IMPORTED_LOCATION "${QF_LZMA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QF_LZMA_INCLUDE}")
  find_package(OpenSSL REQUIRED)
endif()

find_package(Threads REQUIRED)

# GoogleTest is compiled from Debian's sources in every configuration, so
# that it matches the compiler, the sanitizers and the target system.
if(QF_BUILD_TESTS AND NOT QF_FUZZ)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
