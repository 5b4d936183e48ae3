// A small program that drives the console through one scene, for the tests of the
// backends: condemo SCENE. Every scene is in the table below.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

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
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = con::commandWords(argc, argv);
  for (const Scene& scene : kScenes)
    if (!words.empty() && words[0] == scene.name)
      return con::run(con::standardBackend(), scene.run);
  std::fprintf(stderr, "usage: condemo SCENE (");
  for (const Scene& scene : kScenes) std::fprintf(stderr, " %s", scene.name);
  std::fprintf(stderr, " )\n");
  return 2;
}
