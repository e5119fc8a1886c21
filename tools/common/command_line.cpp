/*
 * Sorts a tool's arguments into options and operands, and ends the process with a message when
 * they do not fit. ParseToolCommandLine comes first, because ToolExpectOperands and ToolCommand
 * look at the operands it stores. ToolFinishOutput belongs at the end, since it closes standard
 * output.
 */
#include "tools/common/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *ToolVersion() {
  return VX_VERSION;
}

void ToolUsageError(const ToolCommandLine &line, const std::string &what) {
  std::fprintf(stderr, "%s: %s\n%s", line.program, what.c_str(), line.usage);
  std::exit(2);
}

void ToolRequireWholeName(const ToolCommandLine &line, const std::string &name) {
  // Counts bytes, not characters: 255 pass, 256 end the process.
  if (name.size() <= 255)
    return;
  std::fprintf(stderr, "%s: %s: longer than 255 bytes, the most the archive file system takes\n",
               line.program, name.c_str());
  std::exit(1);
}

int ToolFinishOutput(const ToolCommandLine &line, int code) {
  // The error flag is read before fclose, after which the stream is gone. Clearing errno keeps an
  // old value out of the message when the failure was an earlier write.
  const bool failed = std::ferror(stdout) != 0;
  errno = 0;
  const bool unclosed = std::fclose(stdout) != 0;
  if (!failed && !unclosed)
    return code;
  std::fprintf(stderr, "%s: standard output: %s\n", line.program,
               errno != 0 ? std::strerror(errno) : "a write failed");
  // A code that already reports failure is kept: 0 becomes 1, 3 stays 3.
  return code == 0 ? 1 : code;
}

void ToolExpectOperands(const ToolCommandLine &line, size_t least, size_t most) {
  if (line.operands.size() < least)
    ToolUsageError(line, "missing argument");
  if (line.operands.size() > most)
    ToolUsageError(line, "too many arguments");
}

std::string ToolCommand(const ToolCommandLine &line, const std::vector<std::string> &commands) {
  if (line.operands.empty())
    ToolUsageError(line, "missing command");
  for (const std::string &command : commands)
    if (line.operands[0] == command)
      return command;
  ToolUsageError(line, "unknown command " + line.operands[0]);
}

void ParseToolCommandLine(ToolCommandLine &line, int argc, char **argv,
                          const std::vector<ToolOption> &known) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is an operand (the usual name for stdin or stdout).
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      std::fputs(line.usage, stdout);
      // Flushed here because the flush inside exit would come too late to change the status.
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    if (arg == "--version") {
      std::printf("%s %s\n", line.program, ToolVersion());
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    // Splits at the first "=", so "--archive=a=b" gives "--archive" and "a=b". Without one, substr
    // keeps the whole argument.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const ToolOption *option = nullptr;
    for (const ToolOption &k : known)
      if (name == k.name)
        option = &k;
    if (option == nullptr)
      ToolUsageError(line, "unknown option " + name);
    if (!option->takesValue) {
      if (equals != std::string::npos)
        ToolUsageError(line, name + " takes no value");
      line.options.emplace_back(name, "");
    } else if (equals != std::string::npos) {
      line.options.emplace_back(name, arg.substr(equals + 1));
    } else if (i + 1 < argc) {
      // The next argument becomes the value even when it starts with "-", and ++i keeps the loop
      // from reading it again.
      line.options.emplace_back(name, argv[++i]);
    } else {
      ToolUsageError(line, name + " needs a value");
    }
  }
}
