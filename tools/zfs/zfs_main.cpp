// vorlanix-zfs: look into the demo's data archive, take it apart and put it together.
//   vorlanix-zfs list ARCHIVE       members in directory order: method, sizes, data offset
//   vorlanix-zfs cat ARCHIVE NAME   the file NAME as the demo would read it, to stdout
//   vorlanix-zfs unpack ARCHIVE DIR every member the demo can reach, as a file of DIR
//   vorlanix-zfs pack DIR ARCHIVE   every regular file of DIR as a member of a new ARCHIVE
// "cat" goes through the same calls as the demo, so a loose file of that name in the
// current directory wins over the member, exactly as it does for the demo. "unpack" reads
// the archive's own members, whatever lies in the current directory.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/zfs.h"
#include "tools/common/command_line.h"
#include "tools/common/whole_file.h"
#include "tools/common/zip_writer.h"

namespace {

const char kUsage[] =
    "usage: vorlanix-zfs list ARCHIVE\n"
    "       vorlanix-zfs cat ARCHIVE NAME\n"
    "       vorlanix-zfs unpack ARCHIVE DIR\n"
    "       vorlanix-zfs pack DIR ARCHIVE [--store]\n"
    "Lists the members of a vorlanix data archive, writes the file NAME to stdout as the\n"
    "demo reads it (a loose file NAME here wins over the member), writes every member into\n"
    "the new or empty folder DIR, or packs every regular file of DIR into ARCHIVE.\n"
    "      --store    pack the files as they are, without compressing them\n"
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

// The member's bytes straight from its archive: a record opened on the member itself, so
// that no loose file of the same name stands in for it.
bool ReadMember(DataArchive *archive, const ArchiveMember &m, std::vector<uint8_t> &bytes,
                std::string *error) {
  OpenMember open{archive, m.method, m.dataOffset, m.compressedSize, m.uncompressedSize, 0};
  PackedFile file{};
  file.handle = 0xFFFF;
  file.mode = kModeMember;
  file.recordSize = 1;
  file.member = &open;
  std::snprintf(file.name, sizeof file.name, "%s", m.name);
  if (m.uncompressedSize > uint32_t(INT32_MAX)) {
    *error = std::string(m.name) + ": " + std::to_string(m.uncompressedSize) +
             " bytes, more than one read of the demo delivers";
    return false;
  }
  if (!zfsSizeIsPossible(file)) {
    *error = std::string(m.name) + ": " + zfsErrorText(kErrorBadZip) +
             " (its size does not fit its data)";
    return false;
  }
  try {
    bytes.assign(m.uncompressedSize, 0);
  } catch (const std::bad_alloc &) {
    *error = std::string(m.name) + ": not enough memory for its " +
             std::to_string(m.uncompressedSize) + " bytes";
    return false;
  }
  zfsIOResult();
  zfsBlockRead(file, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (int32_t code = zfsIOResult()) {
    *error = std::string(m.name) + ": " + zfsErrorText(code) + " (" + std::to_string(code) + ")";
    return false;
  }
  return true;
}

// The demo looks names up without regard to case and with '/' and '\\' alike.
std::string Normalized(const std::string &name) {
  std::string key = name;
  NormalizeMemberName(key.data(), key.size());
  return key;
}

// A member name as a path inside the unpacked folder: no absolute path, no empty, "." or
// ".." part, so nothing lands outside it.
bool SafeRelativePath(const std::string &name) {
  if (name.empty() || name.front() == '/')
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos)
      end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..")
      return false;
    start = end + 1;
  }
  return true;
}

bool FolderIsEmptyOrMissing(const std::string &dir, std::string *error) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    return true;
  if (!std::filesystem::is_directory(dir, ec)) {
    *error = dir + ": exists and is not a folder";
    return false;
  }
  if (!std::filesystem::is_empty(dir, ec) || ec) {
    *error = dir + ": not empty (unpack writes a new folder, so no edited file is lost)";
    return false;
  }
  return true;
}

// Writes every member into a new folder beside DIR that takes DIR's name once complete.
int WriteFolder(DataArchive *archive, const std::string &dir) {
  std::string error;
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  std::string temp = trimmed + ".unpack-XXXXXX";
  if (mkdtemp(temp.data()) == nullptr) {
    std::fprintf(stderr, "vorlanix-zfs: %s: cannot create: %s\n", temp.c_str(), strerror(errno));
    return 1;
  }
  auto fail = [&](const std::string &why) {
    std::fprintf(stderr, "vorlanix-zfs: %s\n", why.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    return 1;
  };
  std::set<std::string> seen;
  int files = 0;
  for (const ArchiveMember *m = archive->members; m != nullptr; m = m->next) {
    const std::string name = m->name;
    if (!name.empty() && name.back() == '/')
      continue; // a folder entry: the folders come with their files
    if (!SafeRelativePath(name))
      return fail(name + ": not a name inside a folder (empty part, \".\", \"..\" or leading /)");
    if (!seen.insert(Normalized(name)).second) {
      std::fprintf(stderr,
                   "vorlanix-zfs: warning: %s: an earlier member has the same name to the demo, "
                   "which reads only that one; left out\n",
                   name.c_str());
      continue;
    }
    if (m->method != 0 && m->method != 8)
      return fail(name + ": " + zfsErrorText(kErrorUnsupportedMethod) + " (method " +
                  std::to_string(m->method) + ")");
    std::vector<uint8_t> bytes;
    if (!ReadMember(archive, *m, bytes, &error))
      return fail(error);
    const std::string target = temp + "/" + name;
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(target), ec);
    if (ec)
      return fail(FolderOf(target) + ": cannot create: " + ec.message());
    if (!WriteWholeFile(target, bytes.data(), bytes.size(), &error))
      return fail(error);
    ++files;
  }
  // mkdtemp makes the folder private; the finished one gets what the umask allows.
  const mode_t mask = umask(0);
  umask(mask);
  if (chmod(temp.c_str(), 0777 & ~mask) != 0 || rename(temp.c_str(), dir.c_str()) != 0)
    return fail(dir + ": cannot create: " + strerror(errno));
  std::printf("%s: %d files\n", dir.c_str(), files);
  return 0;
}

int Unpack(const std::string &path, const std::string &dir) {
  DataArchive *archive = zfsOpenArchive(path);
  int32_t code = zfsIOResult();
  if (archive == nullptr || code != 0)
    return Fail(path.c_str(), code); // the members after a bad header would be missing
  std::string error;
  if (!FolderIsEmptyOrMissing(dir, &error)) {
    std::fprintf(stderr, "vorlanix-zfs: %s\n", error.c_str());
    return 1;
  }
  // An ending signal waits until the new folder has its name or is gone again.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &before);
  code = WriteFolder(archive, dir);
  std::fflush(stdout);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return code;
}

// Compares the written archive, read by the demo's own reader, with what was packed.
bool SameAsPacked(const std::string &written, const std::vector<Member> &members,
                  std::string *why) {
  zfsCloseArchives();
  DataArchive *archive = zfsOpenArchive(written);
  int32_t code = zfsIOResult();
  bool same = archive != nullptr && code == 0;
  if (!same)
    *why = std::string("the demo cannot read the archive made: ") + zfsErrorText(code);
  const ArchiveMember *m = same ? archive->members : nullptr;
  for (size_t i = 0; same && i < members.size(); m = m->next, ++i) {
    std::vector<uint8_t> bytes;
    if (m == nullptr || members[i].name != m->name) {
      *why = members[i].name + ": not where the demo reads it in the archive made";
      same = false;
    } else if (!ReadMember(archive, *m, bytes, why)) {
      same = false;
    } else if (bytes != members[i].bytes) {
      *why = members[i].name + ": the demo reads other bytes from the archive made";
      same = false;
    }
  }
  if (same && m != nullptr) {
    *why = std::string(m->name) + ": a member that was not packed";
    same = false;
  }
  zfsCloseArchives();
  return same;
}

int Pack(const std::string &dir, const std::string &path, bool store) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "vorlanix-zfs: %s: not a folder\n", dir.c_str());
    return 1;
  }
  // Every fault is named before anything is written.
  std::vector<std::string> faults;
  std::vector<std::string> names;
  fs::recursive_directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // The path as found, not resolved: a link is packed under its own name.
    const std::string name = it->path().lexically_relative(dir).generic_string();
    fs::file_status status = it->status(ec); // a link to a file counts as the file
    if (fs::is_directory(status)) {
      if (it->is_symlink(ec))
        faults.push_back(name + ": a link to a folder, which pack does not follow");
      continue;
    }
    if (!fs::is_regular_file(status)) {
      faults.push_back(name + ": not a regular file");
      continue;
    }
    if (fs::exists(path) && fs::equivalent(it->path(), path, ec))
      continue; // the archive being replaced
    names.push_back(name);
  }
  if (ec) {
    std::fprintf(stderr, "vorlanix-zfs: %s: cannot read: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(names.begin(), names.end());
  std::vector<Member> members;
  std::vector<std::string> keys;
  for (const std::string &name : names) {
    if (name.size() > 255) {
      faults.push_back(name + ": name longer than the 255 bytes the demo reads");
      continue;
    }
    const std::string key = Normalized(name);
    auto same = std::find(keys.begin(), keys.end(), key);
    if (same != keys.end()) {
      faults.push_back(name + ": the same name to the demo as " +
                       members[size_t(same - keys.begin())].name +
                       " (case and / or \\ do not count)");
      continue;
    }
    const uintmax_t size = fs::file_size(dir + "/" + name, ec);
    if (ec || size > uintmax_t(INT32_MAX)) {
      faults.push_back(name + (ec ? ": cannot read: " + ec.message()
                                  : ": " + std::to_string(size) +
                                        " bytes, more than one read of the demo delivers"));
      continue;
    }
    keys.push_back(key);
    members.push_back({name, {}, !store});
  }
  if (names.empty() && faults.empty())
    faults.push_back(dir + ": no files to pack");
  if (!faults.empty()) {
    std::fprintf(stderr, "vorlanix-zfs: %s: nothing written:\n", path.c_str());
    for (const std::string &f : faults)
      std::fprintf(stderr, "  %s\n", f.c_str());
    return 1;
  }
  std::string error;
  for (Member &m : members) {
    FILE *in = std::fopen((dir + "/" + m.name).c_str(), "rb");
    bool read = in != nullptr;
    if (read) {
      uint8_t chunk[65536];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0 &&
             m.bytes.size() + n <= size_t(INT32_MAX))
        m.bytes.insert(m.bytes.end(), chunk, chunk + n);
      read = !std::ferror(in) && n == 0;
      std::fclose(in);
    }
    if (!read) {
      std::fprintf(stderr, "vorlanix-zfs: %s: cannot read it whole: %s\n", m.name.c_str(),
                   strerror(errno));
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  if (!BuildArchive(members, bytes, &error)) {
    std::fprintf(stderr, "vorlanix-zfs: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  if (bytes.size() > size_t(UINT32_MAX)) {
    std::fprintf(stderr,
                 "vorlanix-zfs: %s: %zu bytes; the demo reads archives of up to 4 GiB - 1\n",
                 path.c_str(), bytes.size());
    return 1;
  }
  auto check = [&members](const std::string &written, std::string *why) {
    return SameAsPacked(written, members, why);
  };
  if (!WriteWholeFile(path, bytes.data(), bytes.size(), &error, check)) {
    std::fprintf(stderr, "vorlanix-zfs: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s: %zu members, %zu bytes\n", path.c_str(), members.size(), bytes.size());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-zfs", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {{"--store", false}});
  const std::vector<std::string> &args = line.operands;
  const std::string command = ToolCommand(line, {"list", "cat", "unpack", "pack"});
  const size_t operands = command == "list" ? 2 : 3;
  ToolExpectOperands(line, operands, operands);
  if (!line.options.empty() && command != "pack")
    ToolUsageError(line, "--store is for pack");
  // The archive's path and a member's name go through the archive file system.
  if (command != "pack")
    ToolRequireWholeName(line, args[1]);
  if (command == "cat")
    ToolRequireWholeName(line, args[2]);
  int code;
  if (command == "list")
    code = List(args[1].c_str());
  else if (command == "cat")
    code = Cat(args[1].c_str(), args[2].c_str());
  else if (command == "unpack")
    code = Unpack(args[1], args[2]);
  else
    code = Pack(args[1], args[2], !line.options.empty());
  return ToolFinishOutput(line, code);
}
