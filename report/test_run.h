// One run of the report on a fake file system, for the report's tests.
#pragma once

#include <gtest/gtest.h>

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

// With KVDIR=/kv unless env says otherwise.
inline Result runReport(const std::vector<std::string>& args, con::FakeFileSystem& fs,
                        std::map<std::string, std::string> env = {{"KVDIR", "/kv"}}) {
  Result r;
  const Streams io{
      [&](std::string_view data) {
        r.out.append(data);
        return 0;
      },
      [&](std::string_view line) { r.err.append(line); },
  };
  r.code = reportMain(args, io, con::testing::platformOf(&fs, env));
  EXPECT_EQ(fs.openHandles(), 0) << "the report closes the log";
  return r;
}

}  // namespace report::testing
