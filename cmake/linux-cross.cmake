# What the Linux cross toolchains share: Debian's cross compiler for KV_TRIPLE, its sysroot, and
# the tests run under qemu-user (KV_QEMU), as this machine cannot run ARM programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KV_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KV_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# ctest runs each test program through the emulator. Every unit test passes under it, the
# pseudo-terminal ones too, so none is left out; the end-to-end tests (tmux, job control) are
# not run on these builds (tools/test-ports runs ctest -L unit).
set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_QEMU};-L;/usr/${KV_TRIPLE})
