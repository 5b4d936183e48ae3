#!/bin/sh
# A Windows program as it ships: a PE32+ console executable for x86-64 that imports no DLL but
# Windows' own, so that it runs on a bare Windows 10 or 11 without any runtime installed.
#   windows-program.sh PROGRAM.exe
# The imports allowed, and why:
#   KERNEL32.dll  the system calls: files, the console, processes, threads
#   msvcrt.dll    the C runtime MinGW-w64 builds on; part of every Windows since 2000
#   SHELL32.dll   CommandLineToArgvW, which splits the wide command line as the C runtime does
# The C++ runtime (libstdc++, libgcc) and winpthreads are linked in statically.
set -eu
program=$1
fail() {
  echo "windows-program: $(basename "$program"): $*"
  exit 1
}
kind=$(file -b "$program")
echo "$kind" | grep -q '^PE32+ executable (console) x86-64' || fail "not a PE32+ console program: $kind"
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
[ -n "$imports" ] || fail "objdump shows no imports"
for dll in $imports; do
  case $(echo "$dll" | tr '[:lower:]' '[:upper:]') in
    KERNEL32.DLL | MSVCRT.DLL | SHELL32.DLL) ;;
    *) fail "imports $dll, which a bare Windows may lack" ;;
  esac
done
