// One run of the report on a fake file system, for the report's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "console/testing/fake_files.h"
#include "console/testing/support.h"
#include "report/report.h"

namespace report::testing {

struct Result {
  int code = -1;
  std::string out, err;
};

// Standard input of a run, given a few bytes a read as a pipe may give them.
inline StreamRead inputOf(const std::string& input) {
  return [input, at = std::size_t{0}](void* buffer, std::size_t size, std::size_t* got) mutable {
    *got = std::min({size, input.size() - at, std::size_t{7}});
    input.copy(static_cast<char*>(buffer), *got, at);
    at += *got;
    return 0;
  };
}

// With KVDIR=/kv unless env says otherwise.
inline Result runReport(const std::vector<std::string>& args, con::FakeFileSystem& fs,
                        std::map<std::string, std::string> env = {{"KVDIR", "/kv"}},
                        const std::string& input = "") {
  Result r;
  const Streams io{
      [&](std::string_view data) {
        r.out.append(data);
        return 0;
      },
      [&](std::string_view line) { r.err.append(line); },
      inputOf(input),
  };
  r.code = reportMain(args, io, con::testing::platformOf(&fs, env));
  EXPECT_EQ(fs.openHandles(), 0) << "the report closes the log";
  return r;
}

}  // namespace report::testing
