// What the system offers beyond POSIX, each as a KV_HAVE_<NAME> of 1 or 0. A build may set
// any of them on the command line (KV_LINUX_FEATURES=OFF sets them all to 0), so that the
// portable path is built and tested on Linux too.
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
