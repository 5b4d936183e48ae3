// The command line and the flow of a run: banner, help, usage, the argument checks.
#include "tinlock/encoder.h"

#include <unistd.h>

#include <string_view>

#include "console/console.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/process.h"
#include "tinlock/pass.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

// The credit lines, between the banner's top and bottom rules.
constexpr std::string_view kCreditLines[] = {
    "                   Tinderlock - the password file encoder",
    "                   Made by the Tinderlock authors for PC users",
};

constexpr std::string_view kInformationText[] = {
    "This program is a quit simple but a good encoder.",
    "You may use a password of max. 26 characers and still the file won't",
    "be a bite larger than before you had encodeded it.",
    "The file will be encoded on a way so that it can only be decoded with use",
    "of the same password else you'll get a file that's 100% shit...",
    "NOTICE: - The program will not give an error if the wrong password for",
    "          decoding is used !!!.",
    "        - The program can Encode over 2.000.000.000 way's so don't be affraid",
    "          the code will be cracked !!!.",
};

constexpr std::string_view kUsageText[] = {
    "  usage: \"Tinlock C [File1] [File2]\" to Encode file",
    "         \"Tinlock D [File1] [File2]\" to Decode file",
    "         \"Tinlock /?\" for more info.",
    "",
    "  File1 = Input File",
    "  File2 = Output File",
};

using con::kExitError;
using con::writeLine;

// A rule of the banner box: 17 blanks, a corner, fifteen "--" with a single line, "--", a
// corner; 66 characters.
void writeRule(uint8_t left, uint8_t right) {
  std::string rule(17, ' ');
  rule += static_cast<char>(left);
  for (int i = 0; i < 15; ++i) {
    rule += "--";
    rule += static_cast<char>(0xC4);  // single horizontal line
  }
  rule += "--";
  rule += static_cast<char>(right);
  writeLine(rule);
}

void writeBanner() {
  writeRule(0xDA, 0xBF);  // single-line top-left and top-right corners
  for (std::string_view line : kCreditLines) writeLine(line);
  writeRule(0xC0, 0xD9);  // single-line bottom-left and bottom-right corners
  writeLine("");
}

template <std::size_t N>
void writeLines(const std::string_view (&lines)[N]) {
  for (std::string_view line : lines) writeLine(line);
}

[[noreturn]] void errorEnd(std::string_view message, const std::string& name) {
  con::write(message);
  writeLine(shownName(name));
  con::exitProgram(kExitError);
}

// Both names lead to one file (the same name, another path, a hard or a symbolic link).
bool sameFile(const std::string& input, const std::string& output) {
  con::FileInfo in, out;
  con::FileSystem& fs = con::fileSystem();
  if (fs.info(input, true, &in) != 0 || fs.info(output, true, &out) != 0) return false;
  // A file ID of 0 (some network shares on Windows) tells nothing: the names must say it.
  if (in.inode == 0 || out.inode == 0) return input == output;
  return in.device == out.device && in.inode == out.inode;
}

// A failed console write: the error stop, on standard error when the console is what failed.
void consoleWriteFailed(int error) {
  const std::string line = runtimeErrorLine(error, ErrorSite::Console) + "\n";
  [[maybe_unused]] const ssize_t put = ::write(STDERR_FILENO, line.data(), line.size());
  con::exitProgram(error);
}

}  // namespace

std::string usageText() {
  const std::string help = con::shellWord("/?");
  return "Usage: tinlock C INFILE OUTFILE\n"
         "  or:  tinlock D INFILE OUTFILE\n"
         "  or:  tinlock " +
         help +
         "\n"
         "Encodes (C) or decodes (D) INFILE into OUTFILE with a password, in the old\n"
         "Tinderlock format, which hides a file but does not encrypt it; " +
         help +
         " shows the\n"
         "program's information text.\n"
         "The password is typed with nothing shown; when standard input is not a terminal,\n"
         "it is the next line of standard input.\n"
         "\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Exit status: 0 after a pass or the information text, 1 for a wrong call or a\n"
         "missing input file, the error number after \"Runtime error\", 255 after Ctrl-C.\n"
         "Full documentation: man tinlock\n";
}

std::string shownName(std::string_view name) {
  return con::screenCodes(name, con::Lacking::Question);
}

namespace {

// Whether name opens for reading; a failure to open is no error of the program.
bool fileExists(const std::string& name) {
  con::FileSystem& fs = con::fileSystem();
  con::FileInfo info;
  if (fs.info(name, true, &info) == 0) {
    // Opening a FIFO would meet a writer that waits for its reader, and closing it again
    // would leave that writer to die of SIGPIPE: the pass opens it, and waits for one.
    if (info.type == con::FileType::Fifo) return true;
    // A directory opens here but could not be opened on the system the encoder comes from.
    if (info.type == con::FileType::Directory) return false;
  }
  con::FileHandle file;
  if (fs.openRead(name, &file) != 0) return false;
  fs.close(file);
  return true;
}

// Every way through it ends the program.
[[noreturn]] void runEncoder() {
  writeBanner();
  const std::vector<std::string>& args = tl.Arguments;
  const auto count = static_cast<int32_t>(args.size());
  if (count >= 1 && args[0] == "/?") {
    writeLines(kInformationText);
    con::exitProgram(0);
  }
  if (count != 3) {
    writeLines(kUsageText);
    con::exitProgram(kExitError);
  }
  if (!fileExists(args[1])) errorEnd("[Tinderlock Error] File not found : ", args[1]);
  const uint8_t first = con::lettersOnlyUpper(static_cast<uint8_t>(args[0][0]));
  if (first != 'C' && first != 'D') {
    writeLine("[Tinderlock Error] Please specify \"C\" for Encoding or \"D\" for Decoding !!!");
    con::exitProgram(kExitError);
  }
  if (sameFile(args[1], args[2])) {
    errorEnd("[Tinderlock Error] Input and output are the same file : ", args[2]);
  }
  codeFile(first == 'C' ? CodeMode::Encode : CodeMode::Decode);
  con::exitProgram(0);
}

}  // namespace

int tinlockMain(const std::vector<std::string>& args) {
  tl = State{};
  tl.Arguments = args;
  con::setWriteFailureHandler(consoleWriteFailed);
  con::setReadFailureHandler([](int error) { errorStop(error, ErrorSite::Console); });
  runEncoder();
}

}  // namespace tinlock
