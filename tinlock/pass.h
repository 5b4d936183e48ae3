// The coding pass: the password, the input and output files, the block loop with its
// progress figure, and the error stop.
#pragma once

#include <cstdint>
#include <string>

#include "tinlock/tinlock.h"

namespace tinlock {

// Asks for the password and codes argument 2 into argument 3; returns once both are closed
// and "100%" is written. A failing file or console operation is the error stop.
void codeFile(CodeMode mode);

// The error stop: "Runtime error NNN at SSSS:OOOO." and exit with the error number. The
// offset names the step that failed.
enum class ErrorSite : uint16_t {
  Console = 0x0042,
  OpenInput = 0x0118,
  InputSize = 0x012D,
  OpenOutput = 0x0163,
  ReadBlock = 0x01B4,
  WriteBlock = 0x01E9,
  CloseInput = 0x0215,
  CloseOutput = 0x0230,
  RenameOutput = 0x0247,
  CopyOutput = 0x025C,
};
std::string runtimeErrorLine(int error, ErrorSite site);
[[noreturn]] void errorStop(int error, ErrorSite site);

}  // namespace tinlock
