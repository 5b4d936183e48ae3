// The main menu and the prompts that the displays share.
#pragma once

#include <cstdint>

namespace kvlog {

// Draws the menu and runs one item per key, for the rest of the run: the program ends in
// the quit question or with a Ctrl-Break.
[[noreturn]] void mainMenu();
// "Space." at the bottom right until the space bar is pressed.
void waitForSpace();
// One key, whole: of a key without a character (0, then its scan code) the scan code is read
// too, so that it cannot answer the next prompt. Returns the character (0 for such a key).
uint8_t readWholeKey();
// The next-screen prompt of a full listing screen: any key, then a clear window.
void nextScreen();

}  // namespace kvlog
