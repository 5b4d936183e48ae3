# What the C library gives: 64-bit file offsets and time on 32-bit targets.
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
