// The archive file system's only contact with the system's files: the probe for a loose file,
// open for reading, size, positioned and sequential reads, close. One implementation per
// system (zfs_files_posix.cpp; the Win32 one lives with the Windows platform layer). Every
// failure comes back as our code (zfs.h), never as the system's own number.
#pragma once

#include <cstddef>
#include <cstdint>

// True when `name` is a file on disk that overrides archive members of that name: a regular
// file whose last path component does not start with '.' (and, where the system keeps such
// marks, is not marked hidden or system).
bool zfsIsLooseFile(const char *name);

// Opens an existing file for reading only, without keeping others from reading or writing
// it. Returns 0 with *handle (positive), or our code: 2 missing, 3 missing directory, 4 no
// handles left, 5 refused, and so on.
int32_t zfsOpenFile(const char *name, int *handle);

// The same for an archive, which must be a regular file (a directory gives 5, a pipe, device
// or socket 266), with *size its size in bytes.
int32_t zfsOpenArchiveFile(const char *name, int *handle, uint64_t *size);

// The open file's current size in bytes: 0 and *size, or our code.
int32_t zfsFileBytes(int handle, uint64_t *size);

// Reads until `length` bytes or the end of the file, starting at `offset`; the file's own
// position is not used (it may move). The byte count, or minus our code.
int64_t zfsReadAt(int handle, uint64_t offset, void *dest, size_t length);

// Reads up to `length` bytes at the file's own position and moves it on; fewer only at the
// end of the file. The byte count, or minus our code.
int64_t zfsReadNext(int handle, void *dest, uint32_t length);

// Closes the handle, which is released whatever the result: 0 or our code.
int32_t zfsCloseFile(int handle);

// The POSIX implementation's mapping: errno -> our code (ENOENT 2, ENOTDIR 3, EMFILE 4,
// EACCES 5, EIO 161, ...).
int32_t zfsErrorFromErrno(int err);
// The Windows implementation's: a system error number (GetLastError) -> our code.
int32_t zfsErrorFromSystem(uint32_t error);
