/*
 * Drives a program in a private tmux server and learns about it from the shell around it, through
 * files in a temporary directory. start() writes the tmux settings, the script and a FIFO there,
 * then opens a session whose pane runs the script. The script leaves its findings in small files,
 * which waitForFile() polls for. Keys, resizing and screen captures go through the tmux command
 * line, one child process per call. start() has to come first: until it has succeeded there is no
 * session, and waitForFile() gives up at once.
 */
#include "tests/rig/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace rig {
namespace {

// The pause between two looks in the polling loops below; they check their deadline only between
// looks.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
const char* const kSession = "rig";

// The tmux server's settings: nothing on the screen but the pane, keys passed at once.
const char* const kConfig =
    "set -g status off\n"
    "set -s escape-time 0\n"
    "set -g history-limit 1000\n";

// The pane runs this job-control shell: it records the terminal settings, runs the program
// as its foreground job and reports how it ended. A stopped job waits for `resume`.
const char* const kScript = R"(dir=$1 input=$2 output=$3 start=$4 work=$5
shift 5
set -m
cd "$work" || exit 1
stty -g > "$dir/stty.before.tmp" && mv "$dir/stty.before.tmp" "$dir/stty.before"
printf '%s' "$start"
run() {
  echo "$BASHPID" > "$dir/pid.tmp" && mv "$dir/pid.tmp" "$dir/pid"
  if [ -n "$input" ]; then exec < "$input"; fi
  if [ -n "$output" ]; then exec > "$output"; fi
  exec env -i "$@"
}
( run "$@" )
rc=$?
while jobs -s > "$dir/jobs" && [ -s "$dir/jobs" ]; do
  stty -g > "$dir/stty.stopped.tmp" && mv "$dir/stty.stopped.tmp" "$dir/stty.stopped"
  printf '\n[1]+  Stopped\n'
  : > "$dir/stopped"
  read -r _ < "$dir/resume"
  rm -f "$dir/stopped"
  fg %% > /dev/null
  rc=$?
done
stty -g > "$dir/stty.after.tmp" && mv "$dir/stty.after.tmp" "$dir/stty.after"
echo "$rc" > "$dir/rc.tmp" && mv "$dir/rc.tmp" "$dir/rc"
exec sleep 1000000
)";

// A file that cannot be opened reads as empty text, just like an empty one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string trimEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Runs argv with the given environment; returns its standard output (and error).
std::string runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       bool* ok) {
  int fds[2];
  if (pipe(fds) != 0) {
    if (ok) *ok = false;
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty standard input keeps the command from taking input meant for the test itself.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // The pointers lead into argv and env, which outlive the spawn; each array ends in a null
  // pointer, as exec requires.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t child = -1;
  const int err = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // This process must give up its own copy of the writing end, or the read below would never see
  // the end of the output.
  close(fds[1]);
  std::string out;
  if (err == 0) {
    char buf[4096];
    // The output is read to its end before the wait: a child that writes more than the pipe holds
    // would otherwise block and never exit.
    for (;;) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }
  close(fds[0]);
  int status = 0;
  bool fine = err == 0;
  if (err == 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure, like a non-zero exit status.
    fine = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (ok) *ok = fine;
  return out;
}

// SGR parameters into a cell's attributes, as tmux writes them in `capture-pane -e`.
void applySgr(const std::string& params, Cell& pen) {
  std::vector<int> p;
  std::string cur;
  // The added ';' closes the last parameter, and an empty one counts as 0: "1;31" gives 1 and 31,
  // and an empty string gives a single 0, the reset.
  for (char c : params + ";") {
    if (c == ';' || c == ':') {
      p.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
      cur.clear();
    } else {
      cur += c;
    }
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      // A reset clears the attributes only, so the character is carried over the fresh Cell.
      const std::string ch = pen.ch;
      pen = Cell{};
      pen.ch = ch;
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the eight plain ones: 91 gives 91 - 90 + 8 = 9.
      pen.fg = v - 90 + 8;
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen.bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      pen.bg = v - 100 + 8;
    } else if (v == 49) {
      pen.bg = -1;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? pen.fg : pen.bg) = p[i + 2];
      // Steps over the 5 and the colour number, so that they are not read as attributes
      // themselves: in 38;5;7 the 5 would turn on blinking and the 7 reverse.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      i += 4;  // a true colour: not one this console writes
    }
  }
}

// The pen goes on from row to row: tmux writes an attribute change only where it changes,
// so a row that continues the attributes of the row above starts without one.
std::vector<Cell> parseRow(std::string_view line, int columns, Cell& pen) {
  std::vector<Cell> row;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
      // A control sequence runs up to its first byte from 0x40 to 0x7e. Only one that ends in m
      // changes the pen; others are dropped without making a cell.
      std::size_t j = i + 2;
      while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7e)) ++j;
      if (j < line.size() && line[j] == 'm')
        applySgr(std::string(line.substr(i + 2, j - i - 2)), pen);
      i = j + 1;
      continue;
    }
    // The first byte tells how many bytes the UTF-8 character has: 0x41 stands alone, 0xc3 starts
    // two, 0xe2 three.
    const std::size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    Cell cell = pen;
    cell.ch = std::string(line.substr(i, len));
    row.push_back(cell);
    i += len;
  }
  // A short row is filled up with default cells, not with the pen's attributes; a row longer than
  // columns keeps its length.
  row.resize(static_cast<std::size_t>(std::max<int>(columns, static_cast<int>(row.size()))));
  return row;
}

}  // namespace

std::string binary(const std::string& name) {
  return std::string(KV_BIN_DIR) + "/" + name;
}

// y is not checked and has to be below cells.size(). A character may take several bytes, so an
// offset into the result is not a column.
std::string Capture::row(int y) const {
  std::string s;
  for (const Cell& c : cells[y]) s += c.ch;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> Capture::rows() const {
  std::vector<std::string> r;
  // Empty rows between others stay, so an index into the result is still the screen row.
  for (int y = 0; y < static_cast<int>(cells.size()); ++y) r.push_back(row(y));
  while (!r.empty() && r.back().empty()) r.pop_back();
  return r;
}

// Each row is searched by itself, without its trailing blanks, so text that wraps onto the next
// row is not found.
bool Capture::contains(std::string_view text) const {
  for (int y = 0; y < static_cast<int>(cells.size()); ++y)
    if (row(y).find(text) != std::string::npos) return true;
  return false;
}

std::string Capture::dump() const {
  std::ostringstream s;
  s << "screen " << size.columns << "x" << size.rows << ", cursor " << cursorX << "," << cursorY
    << (cursorVisible ? "" : " (hidden)") << "\n";
  // Rows are numbered from 1 here, while the cursor position above counts from 0.
  for (int y = 0; y < static_cast<int>(cells.size()); ++y)
    s << (y < 9 ? " " : "") << y + 1 << "|" << row(y) << "\n";
  return s.str();
}

Tmux::Tmux() {
  const char* tmp = std::getenv("TMPDIR");
  // The path of a Unix socket is limited to about a hundred bytes, so a long TMPDIR gives way to
  // /tmp.
  std::string base = tmp && std::string(tmp).size() < 60 ? tmp : "/tmp";
  std::string pattern = base + "/kvrig.XXXXXX";
  // mkdtemp puts the final name into pattern itself. On failure dir_ stays empty, which start()
  // and the destructor check.
  if (mkdtemp(pattern.data())) dir_ = pattern;
  socket_ = dir_ + "/sock";
}

Tmux::~Tmux() {
  if (started_) {
    // Uses the stored pid_ because pid() could wait. Once rc exists the program has ended and its
    // number may belong to another process, so no signal is sent.
    if (pid_ > 0 && !exited()) kill(pid_, SIGKILL);
    tmux({"kill-server"});
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    // The overload with an error code does not throw for a file it cannot remove, which matters in
    // a destructor.
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string Tmux::tmux(const std::vector<std::string>& args, bool* ok) {
  // The private socket and settings file keep the user's own tmux server and configuration out of
  // the test.
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", dir_ + "/tmux.conf"};
  argv.insert(argv.end(), args.begin(), args.end());
  // This is the whole environment tmux gets; a TMUX variable from a surrounding session, for one,
  // does not reach it.
  const std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
                                        "HOME=" + dir_, "TMUX_TMPDIR=" + dir_};
  return runCommand(argv, env, ok);
}

bool Tmux::start(const Program& p) {
  if (dir_.empty()) {
    std::cerr << "rig: no temporary directory\n";
    return false;
  }
  writeFile(dir_ + "/tmux.conf", kConfig);
  writeFile(dir_ + "/run.sh", kScript);
  // The script blocks in a read of this FIFO while the job is stopped, until resume() writes to
  // it.
  mkfifo((dir_ + "/resume").c_str(), 0600);

  std::map<std::string, std::string> env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                            {"LANG", "C.UTF-8"}};
  // Removal comes after setting, so a name given to both with() and without() ends up unset.
  for (const auto& [k, v] : p.env) env[k] = v;
  for (const auto& k : p.unset) env.erase(k);
  // The script prints this before it starts the program: cursor home, clear the screen, and for
  // Bottom a move to the last row. Rows count from 1 there, so 25 rows give "25;1H".
  std::string start = "\x1b[H\x1b[2J";
  if (p.startAt == StartAt::Bottom) start += "\x1b[" + std::to_string(p.size.rows) + ";1H";

  // The five words after run.sh are the script's $1 to $5, so their order must match its first
  // line, and an empty input or output is still passed as a word. What follows them goes to env
  // -i.
  std::vector<std::string> args = {"new-session",
                                   "-d",
                                   "-s",
                                   kSession,
                                   "-x",
                                   std::to_string(p.size.columns),
                                   "-y",
                                   std::to_string(p.size.rows),
                                   "--",
                                   "bash",
                                   "--norc",
                                   "--noprofile",
                                   dir_ + "/run.sh",
                                   dir_,
                                   p.input,
                                   p.output,
                                   start,
                                   p.workDir.empty() ? dir_ : p.workDir};
  // TERM comes from the pane unless the test names one; env -i takes NAME=value words.
  const bool termGiven = env.count("TERM") || std::count(p.unset.begin(), p.unset.end(), "TERM");
  for (const auto& [k, v] : env) args.push_back(k + "=" + v);
  // Removing TERM with without() also counts as naming it, so the program then runs with no TERM
  // at all.
  if (!termGiven) args.push_back("TERM=screen");
  args.push_back(p.program);
  args.insert(args.end(), p.args.begin(), p.args.end());
  bool ok = false;
  const std::string out = tmux(args, &ok);
  if (!ok) {
    std::cerr << "rig: tmux new-session failed: " << out << "\n";
    return false;
  }
  // Has to be set before pid() is called, since waitForFile() does not wait while it is false.
  started_ = true;
  // Once the pid is known the shell has cleared the pane and the program is on its way.
  return pid() > 0;
}

bool Tmux::start(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, Size size) {
  Program p(program, args);
  p.env = env;
  p.size = size;
  return start(p);
}

void Tmux::type(std::string_view text) {
  // With -l the text is not looked up as a key name, so "Enter" types five letters; the "--"
  // allows text that begins with a dash.
  tmux({"send-keys", "-t", kSession, "-l", "--", std::string(text)});
}

void Tmux::key(std::string_view name) {
  tmux({"send-keys", "-t", kSession, std::string(name)});
}

void Tmux::typeBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", kSession, "-H"};
  char hex[3];
  for (char c : bytes) {
    // The cast keeps a byte from 0x80 up from being sign-extended: where char is signed, 0xe9
    // would print as ffffffe9 and be cut to "ff".
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.push_back(hex);
  }
  tmux(args);
}

Capture Tmux::screen() {
  Capture cap;
  // Both commands go into one tmux call, parted by ";", so that no second process start lies
  // between the cursor position and the rows. -N keeps trailing blanks, whose attributes count
  // too.
  const std::string out =
      tmux({"display-message", "-p", "-t", kSession,
            "#{cursor_x} #{cursor_y} #{cursor_flag} #{pane_width} #{pane_height}", ";",
            "capture-pane", "-p", "-e", "-N", "-t", kSession});
  std::istringstream in(out);
  std::string header;
  std::getline(in, header);
  int visible = 1;
  // If tmux failed and this line holds no numbers, the defaults stay: cursor at 0,0 and a size of
  // 80 by 25.
  std::istringstream(header) >> cap.cursorX >> cap.cursorY >> visible >> cap.size.columns >>
      cap.size.rows;
  cap.cursorVisible = visible != 0;
  std::string line;
  Cell pen;
  while (static_cast<int>(cap.cells.size()) < cap.size.rows && std::getline(in, line))
    cap.cells.push_back(parseRow(line, cap.size.columns, pen));
  // Missing rows are added blank, so that cells has an entry for each row up to size.rows.
  while (static_cast<int>(cap.cells.size()) < cap.size.rows)
    cap.cells.emplace_back(static_cast<std::size_t>(cap.size.columns));
  return cap;
}

std::vector<std::string> Tmux::history() {
  // "-" means the oldest line of the scrollback for -S and the last line of the screen for -E. The
  // settings keep 1000 lines of scrollback; older ones are gone.
  const std::string out = tmux({"capture-pane", "-p", "-S", "-", "-E", "-", "-t", kSession});
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(trimEnd(line));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool Tmux::waitFor(std::string_view text) {
  return waitFor([&](const Capture& c) { return c.contains(text); });
}

bool Tmux::waitFor(const std::function<bool(const Capture&)>& condition) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const Capture cap = screen();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // deadline of zero.
    if (condition(cap)) return true;
    if (std::chrono::steady_clock::now() > end) {
      std::cerr << "rig: waited in vain; " << cap.dump();
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::optional<std::string> Tmux::waitForFile(const std::string& name) {
  const std::string path = dir_ + "/" + name;
  const auto end = std::chrono::steady_clock::now() + deadline;
  // Existence is enough to go by: the script writes pid, rc and the stty files under a .tmp name
  // and renames them, so a visible one is complete. For stopped only its presence counts.
  while (access(path.c_str(), F_OK) != 0) {
    if (!started_ || std::chrono::steady_clock::now() > end) {
      std::cerr << "rig: no " << name << "; " << screen().dump();
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return trimEnd(readFile(path));
}

pid_t Tmux::pid() {
  if (pid_ < 0) {
    // The subshell records its own number and then turns into env and the program by exec, which
    // keeps the number. A failed wait leaves pid_ at -1, so the next call waits again.
    if (const auto s = waitForFile("pid")) pid_ = static_cast<pid_t>(std::atol(s->c_str()));
  }
  return pid_;
}

void Tmux::signal(int sig) {
  // The check matters: kill with -1 would signal every process the test is allowed to reach.
  if (pid() > 0) kill(pid_, sig);
}

// The script writes rc only once no stopped job is left, so a stopped program has no exit code
// yet. After SIGKILL the result is 128 + 9 = 137.
int Tmux::exitCode() {
  const auto s = waitForFile("rc");
  return s ? std::atoi(s->c_str()) : -1;
}

// Looks once and never waits, unlike exitCode().
bool Tmux::exited() {
  return access((dir_ + "/rc").c_str(), F_OK) == 0;
}

// The script makes this file after it has recorded the terminal settings and printed its Stopped
// line, and removes it when resumed.
bool Tmux::waitStopped() {
  return waitForFile("stopped").has_value();
}

void Tmux::resume() {
  const std::string path = dir_ + "/resume";
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Without O_NONBLOCK the open would hang until the script reads the FIFO. With it the open
    // fails while there is no reader, and the loop tries again until the deadline.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      // The script reads one line, so a bare newline is enough to let it go on to fg.
      const ssize_t n = write(fd, "\n", 1);
      (void)n;
      close(fd);
      return;
    }
    if (std::chrono::steady_clock::now() > end) {
      std::cerr << "rig: nobody waits to resume\n";
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// With the status line off and a single pane, the window's size is also the pane's.
void Tmux::resize(Size size) {
  tmux({"resize-window", "-t", kSession, "-x", std::to_string(size.columns), "-y",
        std::to_string(size.rows)});
}

std::string Tmux::sttyBefore() {
  return waitForFile("stty.before").value_or("(none)");
}
// The file of an earlier stop stays until the next one replaces it.
std::string Tmux::sttyStopped() {
  return waitForFile("stty.stopped").value_or("(none)");
}
// The script records these settings before it writes rc, so they are there once exitCode() has
// returned the program's code.
std::string Tmux::sttyAfter() {
  return waitForFile("stty.after").value_or("(none)");
}

bool Tmux::waitKeyboardTaken() {
  const std::string before = sttyBefore();
  // The pane's terminal device, by which stty can query it from outside; runCommand() gives its
  // child /dev/null as standard input, hence -F.
  const std::string tty = trimEnd(tmux({"display-message", "-p", "-t", kSession, "#{pane_tty}"}));
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    bool ok = false;
    const std::string now =
        trimEnd(runCommand({"stty", "-g", "-F", tty}, {"PATH=/usr/local/bin:/usr/bin:/bin"}, &ok));
    // Both texts are in the form of stty -g and can be compared as they are. A failed stty counts
    // as no answer yet, not as a change.
    if (ok && now != before) return true;
    if (std::chrono::steady_clock::now() > end) {
      std::cerr << "rig: the terminal settings stayed as before\n";
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace rig
