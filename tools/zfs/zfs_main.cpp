// vorlanix-zfs: look into the demo's data archive.
//   vorlanix-zfs list ARCHIVE       members in directory order: method, sizes, data offset
//   vorlanix-zfs cat ARCHIVE NAME   the file NAME as the demo would read it, to stdout
// "cat" goes through the same calls as the demo, so a loose file of that name in the
// current directory wins over the member, exactly as it does for the demo.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/zfs.h"
#include "tools/common/command_line.h"

namespace {

const char kUsage[] = "usage: vorlanix-zfs list ARCHIVE\n"
                      "       vorlanix-zfs cat ARCHIVE NAME\n"
                      "Lists the members of a vorlanix data archive, or writes the file NAME to\n"
                      "stdout as the demo reads it (a loose file NAME here wins over the member).\n"
                      "  -h, --help     print this help\n"
                      "      --version  print the version\n";

int Fail(const char *what, int32_t code) {
  fprintf(stderr, "vorlanix-zfs: %s: %s (%d)\n", what, zfsErrorText(code), code);
  return 1;
}

const char *MethodName(int32_t method) {
  switch (method) {
  case 0:
    return "stored";
  case 8:
    return "deflated";
  default:
    return "other";
  }
}

int List(const char *path) {
  DataArchive *archive = zfsOpenArchive(path);
  int32_t code = zfsIOResult();
  if (archive == nullptr)
    return Fail(path, code);
  printf("%-8s %6s %12s %12s %12s  %s\n", "method", "number", "compressed", "size", "offset",
         "name");
  for (const ArchiveMember *m = archive->members; m != nullptr; m = m->next) {
    printf("%-8s %6d %12u %12u %12u  %s\n", MethodName(m->method), m->method, m->compressedSize,
           m->uncompressedSize, m->dataOffset, m->name);
  }
  // The members before a bad header are usable, but the archive needs fixing.
  if (code != 0)
    return Fail(path, code);
  return 0;
}

bool WriteAll(const uint8_t *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int Cat(const char *path, const char *name) {
  DataArchive *archive = zfsOpenArchive(path);
  int32_t code = zfsIOResult();
  if (archive == nullptr)
    return Fail(path, code);
  if (code != 0) {
    fprintf(stderr, "vorlanix-zfs: warning: %s: %s (%d); members after it are missing\n", path,
            zfsErrorText(code), code);
  }
  PackedFile file;
  zfsAssign(file, name);
  zfsReset(file, 1);
  if ((code = zfsIOResult()) != 0)
    return Fail(name, code);
  int32_t size = zfsFileSize(file);
  if ((code = zfsIOResult()) != 0)
    return Fail(name, code);
  if (!zfsSizeIsPossible(file))
    return Fail(name, kErrorBadZip);
  if (size == INT32_MAX) {
    // zfsFileSize stops at 2^31 - 1 records: counted in pairs of bytes, a file of 2^31 bytes
    // or more has 2^30 records or more. Such a file would come out cut, so it is refused.
    zfsReset(file, 2);
    int32_t pairs = zfsFileSize(file);
    zfsReset(file, 1);
    if ((code = zfsIOResult()) != 0)
      return Fail(name, code);
    if (pairs >= (1 << 30)) {
      fprintf(stderr, "vorlanix-zfs: %s: larger than %d bytes, the most one read delivers\n", name,
              INT32_MAX);
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "vorlanix-zfs: %s: not enough memory for its %d bytes\n", name, size);
    return 1;
  }
  zfsBlockRead(file, bytes.data(), size); // one block: one decode of a deflated member
  code = zfsIOResult();
  zfsClose(file);
  if (code != 0)
    return Fail(name, code);
  if (!WriteAll(bytes.data(), bytes.size())) {
    perror("vorlanix-zfs: stdout");
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-zfs", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  const std::vector<std::string> &args = line.operands;
  const bool list = ToolCommand(line, {"list", "cat"}) == "list";
  ToolExpectOperands(line, list ? 2 : 3, list ? 2 : 3);
  for (size_t i = 1; i < args.size(); ++i)
    ToolRequireWholeName(line, args[i]);
  return ToolFinishOutput(line,
                          list ? List(args[1].c_str()) : Cat(args[1].c_str(), args[2].c_str()));
}
