// Runs a built program in tmux, as a person at a terminal would, and reads the screen back.
//
//   rig::Tmux t;
//   t.start(rig::Program(rig::binary("kvlog"), {"DL1ABC"}).with("KVDIR", dir));
//   ASSERT_TRUE(t.waitFor("Press a key"));
//   t.type("7");
//   t.key("Escape");
//   EXPECT_EQ(t.exitCode(), 0);
//   EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
//
// Each Tmux has its own server (a private socket in a temporary directory). The program runs
// as the foreground job of a job-control shell, so that Ctrl-Z and SIGTSTP stop it.
// Waits poll the screen up to a deadline; none sleeps for a fixed time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rig {

// The path of a program built into the build tree's bin directory.
std::string binary(const std::string& name);

struct Size {
  int columns = 80;
  int rows = 25;
};

// One cell as tmux shows it.
struct Cell {
  std::string ch = " ";  // the character, UTF-8
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  int fg = -1;  // -1: the terminal's default; 0-15 the ANSI colours (8-15 bright)
  int bg = -1;  // -1: the terminal's default; 0-15
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Capture {
  Size size;
  std::vector<std::vector<Cell>> cells;  // [row][column], every cell of the pane
  int cursorX = 0, cursorY = 0;          // 0-based
  bool cursorVisible = true;

  const Cell& at(int x, int y) const { return cells[y][x]; }
  // Row y as text with trailing blanks removed.
  std::string row(int y) const;
  // All rows, trailing blanks removed, and trailing empty rows dropped.
  std::vector<std::string> rows() const;
  bool contains(std::string_view text) const;
  // For failure messages: the rows, numbered.
  std::string dump() const;
};

// Where the terminal's cursor stands when the program starts (the pane is cleared first).
enum class StartAt { Top, Bottom };

struct Program {
  Program(std::string path, std::vector<std::string> arguments = {})
      : program(std::move(path)), args(std::move(arguments)) {}
  Program& with(const std::string& name, const std::string& value) {
    env[name] = value;
    return *this;
  }
  Program& without(const std::string& name) {
    unset.push_back(name);
    return *this;
  }
  Program& stdinFrom(std::string path) {
    input = std::move(path);
    return *this;
  }
  Program& stdoutTo(std::string path) {
    output = std::move(path);
    return *this;
  }
  Program& in(std::string dir) {
    workDir = std::move(dir);
    return *this;
  }
  Program& sized(int columns, int rows) {
    size = {columns, rows};
    return *this;
  }
  Program& startingAt(StartAt where) {
    startAt = where;
    return *this;
  }

  std::string program;  // path of the executable
  std::vector<std::string> args;
  // The program's environment, besides PATH, LANG=C.UTF-8 and the pane's TERM, which these
  // entries replace; names in `unset` are removed.
  std::map<std::string, std::string> env;
  std::vector<std::string> unset;
  std::string input;    // a file for standard input; empty: the terminal
  std::string output;   // a file for standard output; empty: the terminal
  std::string workDir;  // empty: the rig's temporary directory
  Size size;
  StartAt startAt = StartAt::Top;
};

class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts the program in a new server and returns once it runs; false if tmux fails.
  // Keys typed before the program has shown its first screen may be echoed by the terminal:
  // wait for that screen first.
  bool start(const Program& program);
  bool start(const std::string& program, const std::vector<std::string>& args = {},
             const std::map<std::string, std::string>& env = {}, Size size = {});

  // Text typed literally, and keys by tmux name ("Enter", "Escape", "Up", "C-c", "C-z", "F1").
  void type(std::string_view text);
  void key(std::string_view name);
  // Raw bytes written to the terminal as if typed (escape sequences of a terminal, say).
  void typeBytes(std::string_view bytes);

  // Polls the screen until some row contains text, or the condition holds; false at the
  // deadline (the screen then goes into the failure message of the caller's assertion).
  bool waitFor(std::string_view text);
  bool waitFor(const std::function<bool(const Capture&)>& condition);
  Capture screen();
  // Every line of the pane, its scrollback first, trailing blanks and empty lines dropped.
  std::vector<std::string> history();

  // The program's process id (waits until it has started); -1 if it never did.
  pid_t pid();
  void signal(int sig);
  // The program's exit code as the shell reports it (128 + n after signal n); waits for it,
  // -1 at the deadline.
  int exitCode();
  bool exited();
  // The job is stopped (Ctrl-Z, SIGTSTP): waits for it. The shell writes "[1]+  Stopped"
  // on a line of its own, as a shell does; resume() then runs `fg`.
  bool waitStopped();
  void resume();
  // The pane's size changes, as when a window is resized.
  void resize(Size size);

  // `stty -g` before the program ran, while it was stopped, and after it ended (waits).
  std::string sttyBefore();
  std::string sttyStopped();
  std::string sttyAfter();
  // Waits until the terminal settings differ from those before the program ran: it has
  // taken the keyboard (for a program whose output does not reach the screen).
  bool waitKeyboardTaken();

  std::chrono::milliseconds deadline{10000};
  const std::string& dir() const { return dir_; }

 private:
  std::string tmux(const std::vector<std::string>& args, bool* ok = nullptr);
  std::optional<std::string> waitForFile(const std::string& name);

  std::string dir_;
  std::string socket_;
  bool started_ = false;
  pid_t pid_ = -1;
};

}  // namespace rig
