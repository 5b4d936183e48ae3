// Process set-up for a console program's main(): the backend for the standard descriptors,
// the arguments and command words, and the standard streams of a plain program. Each system
// has its own (process.cpp, win32_process.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"

namespace con {

// The backend a real program runs on: a terminal when standard input and output are one
// (and TERM is not dumb), else the piped backend. A standard descriptor that is not open is
// opened on /dev/null first.
Backend& standardBackend();

// The program's arguments, argv[1..], as UTF-8: on Windows always from the wide command line
// (argc and argv unused), as the C runtime's argv is in the ANSI code page there. The last
// part of argv[0] is kept as the program's name for the console's own messages.
std::vector<std::string> programArguments(int argc, char** argv);

// The command-line words: the arguments joined by blanks and split at runs of codes 0 to 32,
// for a program whose words hold no blank (kvlog's calls); one that takes names takes the
// arguments as they are.
std::vector<std::string> commandWords(const std::vector<std::string>& arguments);
std::vector<std::string> commandWords(int argc, char** argv);

// The version of the programs, as the build names it.
std::string_view programVersion();

// The options every Unix program answers before anything else: a first argument --help gives
// usage, --version the program's name and its version (the text for standard output); an
// empty text for any other command line.
std::string helpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                          std::string_view usage);
// Writes that text and gives the exit code (0, or 1 when the write failed); -1 when there is
// none and the program runs.
int answerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                        std::string_view usage);
// A word of a usage text as the system's shell wants it typed: quoted for a Unix shell, to
// which ? is a pattern; as it stands for cmd.exe, which passes quotes on.
std::string shellWord(std::string_view word);

// All of data to standard output (1) or standard error (2), for a program that writes plain
// data (kvlog-report); 0 or the errno of the failure.
int writeStandard(int stream, std::string_view data);
// Up to size bytes from standard input, for a program that reads plain data; *got is 0 at its
// end. 0 or the errno of the failure.
int readStandard(void* buffer, std::size_t size, std::size_t* got);

// The words for an errno value, as Linux says them on every system.
std::string errorText(int error);

}  // namespace con
