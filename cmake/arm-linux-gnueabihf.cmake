# 32-bit ARM (armhf, as on Raspberry Pi OS) with Debian's cross compiler, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KV_TRIPLE arm-linux-gnueabihf)
set(KV_QEMU qemu-arm)
# GCC notes that 7.1 changed how some arguments are passed: it matters only beside objects
# built by an older compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
