// Menu item 5: clear, extend and show the search-call list.
#pragma once

namespace kvlog {

void editSearchCalls();

}  // namespace kvlog
