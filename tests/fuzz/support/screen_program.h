// A byte program of screen operations, run on the screen model and on a plain reference of
// the console rules (a grid copied cell by cell, nothing clever), so the two can be compared.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "tests/fuzz/support/fuzz_input.h"

namespace fuzz {

enum class OpKind : uint8_t {
  SetWindow,
  ClearWindow,
  MoveCursor,
  SetForeground,
  SetBackground,
  BrightOn,
  NormalAttr,
  SetAttribute,
  Put,
  Write,
  CursorVisible,
  Count,  // the first kind a caller may give a meaning of its own
};

struct Op {
  int kind = 0;
  int a = 0, b = 0, c = 0, d = 0;
  std::string text;
};

// A position argument: mostly around the screen's edges, sometimes far outside.
inline int coordinate(Input& in, int size) {
  const uint8_t v = in.byte();
  if (v == 255) return INT_MAX;
  if (v == 254) return INT_MIN;
  return v % (size + 3) - 1;  // -1 to size + 1
}

// Reads one operation; kinds from OpKind::Count up to Count + extraKinds - 1 are the caller's.
inline Op readOp(Input& in, int extraKinds = 0) {
  Op op;
  op.kind = in.byte() % (static_cast<int>(OpKind::Count) + extraKinds);
  switch (static_cast<OpKind>(op.kind)) {
    case OpKind::SetWindow:
      op.a = coordinate(in, con::kScreenColumns);
      op.b = coordinate(in, con::kScreenRows);
      op.c = coordinate(in, con::kScreenColumns);
      op.d = coordinate(in, con::kScreenRows);
      break;
    case OpKind::MoveCursor:
      op.a = coordinate(in, con::kScreenColumns);
      op.b = coordinate(in, con::kScreenRows);
      break;
    case OpKind::SetForeground:
    case OpKind::SetBackground:
    case OpKind::SetAttribute:
    case OpKind::Put:
    case OpKind::CursorVisible:
      op.a = in.byte();
      break;
    case OpKind::Write:
      op.text = std::string(in.bytes(in.byte() % 100));
      break;
    default:
      break;
  }
  return op;
}

inline void apply(const Op& op, con::Screen& s) {
  switch (static_cast<OpKind>(op.kind)) {
    case OpKind::SetWindow:
      s.setWindow(op.a, op.b, op.c, op.d);
      break;
    case OpKind::ClearWindow:
      s.clearWindow();
      break;
    case OpKind::MoveCursor:
      s.moveCursor(op.a, op.b);
      break;
    case OpKind::SetForeground:
      s.setForeground(op.a);
      break;
    case OpKind::SetBackground:
      s.setBackground(op.a);
      break;
    case OpKind::BrightOn:
      s.brightOn();
      break;
    case OpKind::NormalAttr:
      s.normalAttr();
      break;
    case OpKind::SetAttribute:
      s.setAttribute(static_cast<uint8_t>(op.a));
      break;
    case OpKind::Put:
      s.put(static_cast<uint8_t>(op.a));
      break;
    case OpKind::Write:
      s.write(op.text);
      break;
    case OpKind::CursorVisible:
      s.setCursorVisible(op.a & 1);
      break;
    default:
      break;
  }
}

// The console rules as plainly as they can be written: absolute 0-based cells, the window's
// rows copied one by one when it scrolls.
struct ReferenceScreen {
  explicit ReferenceScreen(uint8_t normal) : attr(normal & 0x7f), normalAttr(attr) {
    for (auto& row : cells) row.fill(con::Cell{' ', normalAttr});
  }

  std::array<con::Row, con::kScreenRows> cells;
  int left = 0, top = 0, right = con::kScreenColumns - 1, bottom = con::kScreenRows - 1;
  int x = 0, y = 0;
  uint8_t attr, normalAttr;
  bool cursorVisible = true;
  uint64_t bells = 0, clears = 0;
  std::vector<con::Row> scrolledOut;  // every row that left the top of a window

  void scroll() {
    scrolledOut.push_back(cells[top]);
    for (int row = top; row < bottom; ++row)
      for (int col = left; col <= right; ++col) cells[row][col] = cells[row + 1][col];
    for (int col = left; col <= right; ++col) cells[bottom][col] = con::Cell{' ', attr};
  }

  void lineFeed() {
    if (y < bottom)
      ++y;
    else
      scroll();
  }

  void put(uint8_t code) {
    if (code == 7) {
      ++bells;
    } else if (code == 8) {
      if (x > left) --x;
    } else if (code == 13) {
      x = left;
    } else if (code == 10) {
      lineFeed();
    } else {
      cells[y][x] = con::Cell{code, attr};
      if (++x > right) {
        x = left;
        lineFeed();
      }
    }
  }

  void apply(const Op& op) {
    const long width = right - left + 1, height = bottom - top + 1;
    switch (static_cast<OpKind>(op.kind)) {
      case OpKind::SetWindow:
        if (op.a >= 1 && op.a <= op.c && op.c <= con::kScreenColumns && op.b >= 1 && op.b <= op.d &&
            op.d <= con::kScreenRows) {
          left = op.a - 1, top = op.b - 1, right = op.c - 1, bottom = op.d - 1;
          x = left, y = top;
        }
        break;
      case OpKind::ClearWindow:
        for (int row = top; row <= bottom; ++row)
          for (int col = left; col <= right; ++col) cells[row][col] = con::Cell{' ', attr};
        x = left, y = top;
        ++clears;
        break;
      case OpKind::MoveCursor:
        if (op.a >= 1 && op.a <= width && op.b >= 1 && op.b <= height)
          x = left + op.a - 1, y = top + op.b - 1;
        break;
      case OpKind::SetForeground: {
        int c = op.a & 0xff;
        if (c & 0xf0) c = (c & 15) | 0x80;
        attr = static_cast<uint8_t>((attr & 0x70) | c);
        break;
      }
      case OpKind::SetBackground:
        attr = static_cast<uint8_t>((attr & 0x8f) | ((op.a & 7) * 16));
        break;
      case OpKind::BrightOn:
        attr |= 0x08;
        break;
      case OpKind::NormalAttr:
        attr = normalAttr;
        break;
      case OpKind::SetAttribute:
        attr = static_cast<uint8_t>(op.a);
        break;
      case OpKind::Put:
        put(static_cast<uint8_t>(op.a));
        break;
      case OpKind::Write:
        for (char c : op.text) put(static_cast<uint8_t>(c));
        break;
      case OpKind::CursorVisible:
        cursorVisible = op.a & 1;
        break;
      default:
        break;
    }
  }
};

}  // namespace fuzz
