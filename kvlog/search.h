// Menu item 7: search the log by call prefix, frequency or date, with each link's minutes.
#pragma once

namespace kvlog {

// The item prompt, then the term, the view mode and the search itself.
void askSearchItem();

}  // namespace kvlog
