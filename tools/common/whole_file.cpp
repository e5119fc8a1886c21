/*
 * Writes a file under a temporary name and renames it to the target once it is closed.
 * BeginWholeFile opens it, WriteToWholeFile may run several times, and FinishWholeFile or
 * AbandonWholeFile ends the attempt. The temporary path is also kept in a global for the signal
 * handler, which has room for one write at a time.
 */
#include "tools/common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The new file being written, for the signal handler; one at a time, as the tools write.
char pendingTemp[4096];
volatile sig_atomic_t pendingActive = 0;

// Sticks to unlink, signal and raise, which a signal handler may call. The raised signal stays
// blocked until this returns; then the default action ends the process, so its parent sees the
// signal as the cause.
void RemovePendingAndEnd(int signal) {
  if (pendingActive)
    unlink(pendingTemp);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void WatchEndingSignals() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemovePendingAndEnd;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // What the tool's starter ignores, or the tool handles itself, stays so.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  }
}

void Pending(const std::string &temp) {
  // The flag is down during the copy so that the handler does not unlink a half-written name. A
  // path of 4096 bytes or more is not recorded, as its ending zero would not fit.
  pendingActive = 0;
  if (temp.size() < sizeof pendingTemp) {
    std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
    pendingActive = 1;
  }
}

bool Fail(const PendingFile &file, int err, std::string *error) {
  if (error)
    *error = file.path + ": cannot write: " + std::strerror(err);
  return false;
}

// Some file systems report a failed write only at the close.
bool CloseNewFile(PendingFile &file, std::string *error) {
  if (file.fd < 0)
    return true;
  const int closed = close(file.fd);
  const int err = errno;
  // Reset before AbandonWholeFile, which would otherwise close the same number again. errno is
  // saved first because the cleanup may change it.
  file.fd = -1;
  if (closed == 0)
    return true;
  AbandonWholeFile(file);
  return Fail(file, err, error);
}

} // namespace

// "a/b.png" gives "a", "/b.png" gives "/" and "b.png" gives ".".
std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool BeginWholeFile(const std::string &path, PendingFile &file, std::string *error,
                    const std::string &suffix) {
  file = PendingFile{};
  file.path = path;
  WatchEndingSignals();
  // Sharing the folder keeps both names on one file system, which rename needs.
  std::string name = FolderOf(path) + "/.vorlanix-XXXXXX" + suffix;
  file.fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (file.fd < 0)
    return Fail(file, errno, error);
  file.temp = name;
  Pending(file.temp);
  // mkostemps makes the file private; a written file gets what the umask allows, as any other.
  const mode_t mask = umask(0);
  // umask can be read only by setting it, so the old value goes straight back. A mask of 022 gives
  // mode 0644.
  umask(mask);
  if (fchmod(file.fd, 0666 & ~mask) != 0) {
    const int err = errno;
    AbandonWholeFile(file);
    return Fail(file, err, error);
  }
  return true;
}

bool WriteToWholeFile(PendingFile &file, const uint8_t *data, size_t size, std::string *error) {
  // write may take fewer bytes than asked, so the loop goes on from there. A result of 0 counts as
  // EIO, or the loop might never end. On failure the file stays open for the caller to abandon.
  while (size > 0) {
    const ssize_t done = write(file.fd, data, size);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      return Fail(file, done < 0 ? errno : EIO, error);
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

bool FinishWholeFile(PendingFile &file, std::string *error) {
  if (!CloseNewFile(file, error))
    return false;
  if (rename(file.temp.c_str(), file.path.c_str()) != 0) {
    const int err = errno;
    AbandonWholeFile(file);
    return Fail(file, err, error);
  }
  pendingActive = 0;
  file.temp.clear();
  return true;
}

void AbandonWholeFile(PendingFile &file) {
  if (file.fd >= 0)
    close(file.fd);
  file.fd = -1;
  if (!file.temp.empty())
    unlink(file.temp.c_str());
  file.temp.clear();
  pendingActive = 0;
}

bool WriteWholeFile(
    const std::string &path, const uint8_t *data, size_t size, std::string *error,
    const std::function<bool(const std::string &written, std::string *why)> &check) {
  PendingFile file;
  if (!BeginWholeFile(path, file, error))
    return false;
  if (!WriteToWholeFile(file, data, size, error)) {
    AbandonWholeFile(file);
    return false;
  }
  if (check) {
    // Closed first so that the check sees the finished file; FinishWholeFile then finds fd at -1
    // and goes on to the rename.
    if (!CloseNewFile(file, error))
      return false;
    if (!check(file.temp, error)) {
      AbandonWholeFile(file);
      return false;
    }
  }
  return FinishWholeFile(file, error);
}
