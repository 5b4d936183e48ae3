#include "kvlog/kvlog.h"

namespace kvlog {

State kv;

}  // namespace kvlog
