// One command-line convention for every vorlanix tool: -h/--help prints the usage on stdout
// and exits 0, --version prints the version and exits 0, and an unknown option, a missing
// value or a wrong set of operands prints what is wrong and the usage on stderr and exits 2.
// Options may stand anywhere among the operands; "--" ends them, and "--name=value" is the
// same as "--name value".
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ToolOption {
  const char *name; // "--archive"
  bool takesValue;
};

struct ToolCommandLine {
  const char *program; // the name in messages: "vorlanix-zfs"
  const char *usage;   // "usage: ..." lines and a short description, ending in a newline
  std::vector<std::pair<std::string, std::string>> options; // name and value, in order
  std::vector<std::string> operands;
};

// Fills line.options and line.operands from argv, or ends the process for --help, --version
// and every mistake the known options make visible.
void ParseToolCommandLine(ToolCommandLine &line, int argc, char **argv,
                          const std::vector<ToolOption> &known);

// "program: what", then the usage, on stderr; exit code 2.
[[noreturn]] void ToolUsageError(const ToolCommandLine &line, const std::string &what);

// Exits 2 with "missing argument" or "too many arguments" unless there are from `least` to
// `most` operands.
void ToolExpectOperands(const ToolCommandLine &line, size_t least, size_t most);

// The first operand, which must name one of the commands; exits 2 when it is missing or unknown.
std::string ToolCommand(const ToolCommandLine &line, const std::vector<std::string> &commands);

// Exits 1 with a message when `name` (an archive's path, a file's name in the archive file
// system) is longer than the 255 bytes the archive file system takes: cut, it would name
// another file.
void ToolRequireWholeName(const ToolCommandLine &line, const std::string &name);

// The exit code once the program is done: when standard output could not take everything
// written to it (a full disk, a failing close), a success becomes exit 1 with the reason on
// stderr. Closes standard output.
int ToolFinishOutput(const ToolCommandLine &line, int code);

// The project's version, from the build.
const char *ToolVersion();
