#include "console/console.h"
#include "kvlog/kvlog.h"

namespace kvlog {

void askSearchItem() {
  con::writeLineEnd();
  con::write("not built yet");
  con::readKey();
}
void askFrequencyOrDate() {}
void askViewMode() {}
void searchLog() {}
void showConnectionTime(std::string_view) {}

}  // namespace kvlog
