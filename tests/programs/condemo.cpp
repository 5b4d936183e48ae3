// A small program that drives the console through one scene, for the tests of the
// backends: condemo SCENE. Every scene is in the table below; condemo --model SCENE prints
// the screen the headless backend makes of it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/process.h"
#include "console/testing/headless.h"

namespace {

void line(std::string_view text) {
  con::write(text);
  con::writeLineEnd();
}

// Text without a clear: rows that scroll out, and a figure written over in place.
int textScene() {
  line("Plain text before any clear.");
  for (int i = 1; i <= 30; ++i) {
    con::write("row ");
    con::writeInt(i);
    con::writeLineEnd();
  }
  line("Working");
  con::moveCursor(1, con::cursorRow() - 1);
  for (int q = 0; q <= 100; q += 20) {
    con::moveCursor(9, con::cursorRow());
    con::writeInt(q);
    con::write("%  ");
  }
  con::moveCursor(9, con::cursorRow());
  line("100%");
  return 0;
}

// Each key read on a row of its own, until q.
int keysScene() {
  line("Keys:");
  for (;;) {
    const int key = con::readKey();
    if (key == 'q') break;
    con::write("key ");
    con::writeInt(key);
    con::writeLineEnd();
  }
  line("bye");
  return 0;
}

// Lines read and shown in brackets, until an empty one.
int linesScene() {
  for (;;) {
    con::write("> ");
    const std::string text = con::readLine(20);
    if (text.empty()) break;
    line("[" + text + "]");
  }
  line("done");
  return 0;
}

// A password, shown as its codes.
int passwordScene() {
  con::write("Password : ");
  const std::string password = con::readPassword(26);
  for (const char c : password) {
    con::writeInt(static_cast<unsigned char>(c));
    con::write(" ");
  }
  con::writeLineEnd();
  return 0;
}

// A full-screen menu: a heading, a window whose rows scroll, prompts, a bright letter.
int menuScene() {
  con::clearWindow();
  for (;;) {
    con::clearWindow();
    con::write("Menu: ");
    con::brightOn();
    con::write("1");
    con::normalAttr();
    line(" list, q quit");
    line("-------------");
    const int key = con::readKey();
    if (key == 'q') break;
    if (key != '1') continue;
    con::setWindow(1, 3, 80, 25);
    for (int i = 1; i <= 30; ++i) {
      con::write("item ");
      con::writeInt(i, 3);
      con::writeLineEnd();
    }
    con::setForeground(0x80);
    con::setBackground(7);
    con::write("Space.");
    con::normalAttr();
    while (con::readKey() != ' ') {
    }
    con::setWindow(1, 1, 80, 25);
  }
  con::moveCursor(1, 14);
  line("Goodbye.");
  return 0;
}

// Every code as a cell, and the bell.
int glyphsScene() {
  for (int code = 0; code < 256; ++code)
    if (code != 7 && code != 8 && code != 10 && code != 13)
      con::writeChar(static_cast<uint8_t>(code));
  con::writeLineEnd();
  con::writeChar(7);
  line("after the bell");
  return 0;
}

// Rows until a key is pending; then that key is read and shown.
int pendingScene() {
  int rows = 0;
  while (!con::keyPending()) {
    con::write("row ");
    con::writeInt(++rows);
    con::writeLineEnd();
    con::delayMs(10);
  }
  con::write("key ");
  con::writeInt(con::readKey());
  con::writeLineEnd();
  return 0;
}

// Output without end, until the pipe closes or a break comes.
int floodScene() {
  for (long i = 0;; ++i) {
    con::write("flood ");
    con::writeInt(i);
    con::writeLineEnd();
  }
}

constexpr int kBenchRows = 1000000;

// A million result rows through a 23-row window, each written in pieces as a search would.
int scrollScene() {
  con::clearWindow();
  line("Date     Start End   Frequency Call      Minutes");
  con::setWindow(1, 3, 80, 25);
  for (int i = 0; i < kBenchRows; ++i) {
    con::write("12.03.92 ");
    con::write("18:04 18:31 ");
    con::write(" 144.675  ");
    con::write("DB0ABC-1 ");
    con::writeInt(i % 1000, 5);
    con::write(" min  >");
    con::writeLineEnd();
  }
  con::setWindow(1, 1, 80, 25);
  return 0;
}

// The same number of scrolls on the model alone, without the console or any output.
int scrollModelScene() {
  con::Screen model;
  model.setWindow(1, 3, 80, 25);
  for (int i = 0; i < kBenchRows; ++i) model.write("12.03.92 18:04 18:31  144.675  DB0ABC-1\r\n");
  con::write("top row: ");
  con::write(std::string_view(reinterpret_cast<const char*>(&model.at(0, 2).ch), 1));
  con::writeLineEnd();
  return 0;
}

// A double-line box holding text in every role: normal, bright, reverse, blinking, colours.
int boxScene() {
  con::clearWindow();
  con::showCursor(false);
  con::moveCursor(5, 2);
  con::writeChar(201);
  for (int i = 0; i < 50; ++i) con::writeChar(205);
  con::writeChar(187);
  for (int row = 3; row <= 9; ++row) {
    con::moveCursor(5, row);
    con::writeChar(186);
    con::moveCursor(56, row);
    con::writeChar(186);
  }
  con::moveCursor(5, 10);
  con::writeChar(200);
  for (int i = 0; i < 50; ++i) con::writeChar(205);
  con::writeChar(188);
  con::moveCursor(7, 3);
  con::write("Normal ");
  con::brightOn();
  con::write("bright");
  con::normalAttr();
  con::moveCursor(7, 4);
  con::setForeground(0);
  con::setBackground(7);
  con::write(" DL1ABC ");
  con::normalAttr();
  con::write(" ");
  con::setForeground(0x8F);
  con::write("blinking bright");
  con::normalAttr();
  con::moveCursor(7, 5);
  con::setForeground(0x80);
  con::setBackground(7);
  con::write("Space.");
  con::normalAttr();
  con::moveCursor(7, 6);
  for (int color = 0; color < 16; ++color) {
    con::setForeground(color);
    con::setBackground(color < 8 ? 1 : 4);
    con::write("#");
  }
  con::normalAttr();
  con::moveCursor(7, 7);
  con::setForeground(14);
  con::setBackground(1);
  con::write(" yellow on blue ");
  con::normalAttr();
  // A reverse bar that runs over the end of a row onto the next.
  con::moveCursor(72, 20);
  con::setForeground(0);
  con::setBackground(7);
  con::write(" TOTAL 1234 ");
  con::normalAttr();
  con::moveCursor(1, 12);
  con::write("Press a key.");
  con::readKey();
  con::showCursor(true);
  con::moveCursor(1, 13);
  line("bye");
  return 0;
}

// Every code output once on a full screen: 252 glyphs in a grid; 7, 8, 10 and 13 act.
int codesScene() {
  con::clearWindow();
  line("All 256 codes:");
  for (int code = 0; code < 256; ++code) {
    if (code % 32 == 0) con::moveCursor(1, 3 + code / 32);
    con::writeChar(static_cast<uint8_t>(code));
  }
  con::moveCursor(1, 13);
  con::write("Press a key.");
  con::readKey();
  return 0;
}

// A narrow window with a background of its own, written past its bottom so that it scrolls.
int windowScene() {
  con::clearWindow();
  line("A narrow window:");
  con::setWindow(30, 5, 50, 15);
  con::setBackground(1);
  con::setForeground(15);
  con::clearWindow();
  for (int i = 1; i <= 30; ++i) {
    con::write("line ");
    con::writeInt(i);
    if (i % 7 == 0) con::write(" that is too long for the window");
    con::writeLineEnd();
  }
  con::normalAttr();
  con::setWindow(1, 1, 80, 25);
  con::moveCursor(1, 20);
  con::write("Press a key.");
  con::readKey();
  return 0;
}

// Inline progress, as a file encoder shows it: a figure over the last, on the row above.
int progressScene() {
  line("[Demo] Coding a file.");
  line("File: demo.bin    FileSize : 12345");
  line("Working");
  con::moveCursor(1, con::cursorRow() - 1);
  for (int q = 0; q <= 100; q += 10) {
    con::moveCursor(9, con::cursorRow());
    con::writeInt(q);
    con::write("%  ");
    con::delayMs(5);
  }
  con::moveCursor(9, con::cursorRow());
  line("100%");
  return 0;
}

struct Scene {
  const char* name;
  int (*run)();
};

static const Scene kScenes[] = {
    {"text", textScene},                // before any clear: scrolling rows, a figure in place
    {"keys", keysScene},                // each key's codes
    {"lines", linesScene},              // line input
    {"password", passwordScene},        // password input
    {"menu", menuScene},                // a full-screen program with prompts and a window
    {"glyphs", glyphsScene},            // every code as a cell, and the bell
    {"pending", pendingScene},          // keyPending during output
    {"flood", floodScene},              // endless output
    {"scroll", scrollScene},            // a million rows through a window (bench/)
    {"scrollmodel", scrollModelScene},  // a million scrolls of the model alone (bench/)
    {"box", boxScene},                  // a full screen: a box, every attribute role
    {"codes", codesScene},              // a full screen: every code
    {"window", windowScene},            // a full screen: a narrow window that scrolls
    {"progress", progressScene},        // inline: a progress figure on the row above
};

}  // namespace

// condemo --model SCENE: the scene on the headless backend, standard input typed as keys;
// prints the screen at the last key wait (or at the end) for the terminal tests to compare:
// a line per row of 80 cells as hex character and attribute, then the cursor.
int printModel(int (*scene)()) {
  std::string keys;
  for (int c; (c = std::getchar()) != EOF;) keys += static_cast<char>(c);
  con::HeadlessBackend backend(true);
  backend.type(keys);
  const int code = con::run(backend, scene);
  const con::Screen& shown =
      code == 255 && !backend.flushes().empty() ? backend.flushes().back() : backend.finalScreen();
  for (int y = 0; y < con::kScreenRows; ++y) {
    for (int x = 0; x < con::kScreenColumns; ++x)
      std::printf("%02x%02x", shown.at(x, y).ch, shown.at(x, y).attr);
    std::printf("\n");
  }
  std::printf("cursor %d %d %d\n", shown.cursorX(), shown.cursorY(), shown.cursorVisible() ? 1 : 0);
  return 0;
}

int main(int argc, char** argv) {
  const std::vector<std::string> words = con::commandWords(argc, argv);
  const bool model = !words.empty() && words[0] == "--model";
  const std::size_t at = model ? 1 : 0;
  for (const Scene& scene : kScenes)
    if (words.size() > at && words[at] == scene.name)
      return model ? printModel(scene.run) : con::run(con::standardBackend(), scene.run);
  std::fprintf(stderr, "usage: condemo SCENE (");
  for (const Scene& scene : kScenes) std::fprintf(stderr, " %s", scene.name);
  std::fprintf(stderr, " )\n");
  return 2;
}
