// Test support for GoogleTest: screens checked against picture fixtures.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/testing/support.h"

namespace con::testing {

// Expects the screen's rows to equal the picture (rows beyond the picture must be blank).
void expectScreen(const Screen& screen, const std::vector<std::string>& picture);

}  // namespace con::testing
