// The report's run: the command line read, the log found and scanned, the command's rows written.
#include "report/report.h"

#include "console/process.h"
#include "console/runtime.h"
#include "report/adif.h"
#include "report/command_line.h"
#include "report/commands.h"
#include "report/formats.h"
#include "report/log.h"

namespace report {

namespace {

using con::kExitError;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

}  // namespace

// Returns 0 on success, kExitUsage for a bad command line or ADIF setting, and kExitError when the
// log or the output fails. Each failure writes one line through io.err.
int reportMain(const std::vector<std::string>& args, const Streams& io,
               const con::Platform& platform) {
  const auto fail = [&](int code, const std::string& problem) {
    io.err("kvlog-report: " + problem +
           (code == kExitUsage ? " (see kvlog-report --help)\n" : "\n"));
    return code;
  };
  const auto written = [&](int error) {
    if (error == 0) return kExitOk;
    return fail(kExitError, std::string("cannot write the output: ") + con::errorText(error));
  };
  const Parsed parsed = parseArguments(args);
  switch (parsed.kind) {
    case Parsed::Kind::Usage:
      return fail(kExitUsage, parsed.problem);
    case Parsed::Kind::Help:
      return written(io.out(kUsage));
    case Parsed::Kind::Version:
      return written(io.out("kvlog-report " + std::string(con::programVersion()) + "\n"));
    case Parsed::Kind::Run:
      break;
  }
  const Request& r = parsed.request;
  AdifSetting adif;
  // Settled before the log is opened, so a bad setting is reported without waiting for a FIFO's
  // writer or reading a stream.
  if (r.command == Command::Adif) {
    std::string problem = prepareAdif(r.adif, platform, &adif);
    if (!problem.empty()) return fail(kExitUsage, problem);
  }

  OpenedLog log;
  kvlog::LogTallies tallies;
  std::string problem = openRequestedLog(r, platform, io, &log);
  // The scan has to come before the command: for a stream it also fills the kept bytes and the
  // size that a later search relies on.
  if (problem.empty()) problem = readTallies(log, tallies);
  if (!problem.empty()) return fail(kExitError, problem);

  Output out(io);
  problem = r.command == Command::Adif ? writeAdif(r, log, adif, out, io.err)
                                       : runCommand(r, log, tallies, out);
  if (!problem.empty()) {
    // The rows written so far stay; the line says that the log did not end as a log ends.
    out.finish();
    return fail(kExitError, problem);
  }
  // Rows short of a full block are still in the buffer until this call, and it also returns the
  // error of a block that failed earlier.
  return written(out.finish());
}

}  // namespace report
