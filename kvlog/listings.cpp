#include "console/console.h"
#include "kvlog/kvlog.h"

namespace kvlog {

namespace {
void notBuiltYet() {
  con::writeLineEnd();
  con::write("not built yet");
  con::readKey();
}
}  // namespace

void listCallsInLogOrder() { notBuiltYet(); }
void listCallsSorted() { notBuiltYet(); }
void listDates() { notBuiltYet(); }
void listFrequencies() { notBuiltYet(); }
void showShare(uint32_t, uint32_t) {}
void editSearchCalls() { notBuiltYet(); }

}  // namespace kvlog
