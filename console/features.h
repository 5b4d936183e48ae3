// The calls beyond POSIX that this system offers. Each KV_HAVE_<NAME> is 1 or 0 from the
// system's own headers unless the command line sets it; cmake -DKV_LINUX_FEATURES=OFF sets
// every one to 0, so that the fallbacks a BSD or macOS build uses are built and tested on Linux.
// CMake finds the names at the lines that begin "#ifndef KV_HAVE_": keep each entry so.
#pragma once

#include <fcntl.h>

// Unnamed files in a directory (open with O_TMPFILE), named later through linkat of
// /proc/self/fd/N.
#ifndef KV_HAVE_O_TMPFILE
#if defined(O_TMPFILE) && defined(__linux__)
#define KV_HAVE_O_TMPFILE 1
#else
#define KV_HAVE_O_TMPFILE 0
#endif
#endif
