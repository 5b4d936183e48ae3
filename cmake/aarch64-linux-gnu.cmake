# 64-bit ARM (arm64) with Debian's cross compiler, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KV_TRIPLE aarch64-linux-gnu)
set(KV_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
