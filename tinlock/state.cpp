#include "tinlock/tinlock.h"

namespace tinlock {

State tl;

}  // namespace tinlock
