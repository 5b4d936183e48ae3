# What the C library and the system give: 64-bit file offsets and time on 32-bit targets,
# and the switch that builds the portable fallbacks of the Linux-only calls.
include(CheckCXXSourceCompiles)

# Files over 2 GiB on a 32-bit target (armhf): off_t, stat and readdir in 64 bits. Without it
# readdir fails with EOVERFLOW there on a file system with 64-bit inode numbers.
add_compile_definitions(_FILE_OFFSET_BITS=64)

# A time_t past 2038 on a 32-bit target, where the C library offers one (glibc 2.34 on).
set(CMAKE_REQUIRED_QUIET ON)
set(kv_time_check "#include <ctime>\nstatic_assert(sizeof(std::time_t) == 8);\nint main() {}\n")
check_cxx_source_compiles("${kv_time_check}" KV_TIME_IS_64_BITS)
if(NOT KV_TIME_IS_64_BITS)
  set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
  check_cxx_source_compiles("${kv_time_check}" KV_TIME_BITS_GIVE_64)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(KV_TIME_BITS_GIVE_64)
    add_compile_definitions(_TIME_BITS=64)
  endif()
endif()

# Each KV_HAVE_<NAME> of console/features.h is 1 where the system has the call. With the
# option off every one is 0, so that the fallbacks a BSD or macOS build uses are built (and
# tested) here.
option(KV_LINUX_FEATURES "Use the Linux-only calls where the system has them" ON)
set(kv_features_header ${CMAKE_SOURCE_DIR}/console/features.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kv_features_header})
if(NOT KV_LINUX_FEATURES)
  file(STRINGS ${kv_features_header} kv_feature_lines REGEX "^#ifndef KV_HAVE_[A-Z0-9_]+")
  foreach(line IN LISTS kv_feature_lines)
    string(REGEX REPLACE "^#ifndef (KV_HAVE_[A-Z0-9_]+).*" "\\1" feature "${line}")
    add_compile_definitions(${feature}=0)
  endforeach()
endif()
