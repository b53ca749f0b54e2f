// safewrite.h - writing a file whole or not at all.
//
// The new contents go to a temporary file in the target's folder (created with
// O_EXCL, so an existing file is never opened), are flushed and fsync'ed, and the
// temporary is then renamed over the target. Until the rename the old file is
// untouched; on any failure the temporary is removed and the old file stays as it
// was. The replacement keeps the old file's permission bits (and owner and group
// where the process may set them); a new file gets 0666 less the umask, as a plain
// create would give.
//
// Refused: a target that exists and is not a regular file (a folder, a device), and
// an existing file the process may not write (the rename itself would succeed, but
// a read-only file is meant to stay as it is). A symbolic link is followed, so the
// file it names is replaced and the link kept.
// Known limit: the replacement is a new inode, so other hard links to the old file
// keep the old contents.
//
// Failures are reported once through errorFunc (codes 0x2d00xx, detail "path:
// system message"). Depends on: tkerrors.h. No X11 or GL.
#pragma once

#include "base/tkerrors.h"

#include <cstddef>
#include <cstdio>
#include <functional>

// What a writer callback returns.
enum {
    SAFE_WRITE_OK = 0,      // everything written
    SAFE_WRITE_FAILED = 1,  // a write failed: SafeWriteFile reports it
    SAFE_WRITE_SILENT = 2,  // give up without a report (cancelled, or already reported)
};

// Writes path through writer, which gets the temporary file's stream. 0 on success,
// non-zero on failure (reported unless the writer returned SAFE_WRITE_SILENT).
int SafeWriteFile(const char* path, const std::function<int(FILE*)>& writer);

// The same for a block of bytes.
int SafeWriteBytes(const char* path, const void* data, size_t len);

// [SECTION] Error codes of the safe file writing module (module 11)
enum {
    ERR_SAFE_NOTFILE = 0x2d0001, ERR_SAFE_CREATE = 0x2d0002, ERR_SAFE_WRITE = 0x2d0003,
    ERR_SAFE_REPLACE = 0x2d0004,
};
inline constexpr ERROR_ENTRY SAFE_errorTable[] = {
    {0x2c0000, "safe file writing"},
    {0x2d0001, "Not a regular file, left unchanged"},
    {0x2d0002, "Unable to create file for write"},
    {0x2d0003, "Unable to write file, old contents kept"},
    {0x2d0004, "Unable to replace file, old contents kept"},
    {0, nullptr},
};
inline const bool SAFE_errorsRegistered = EMF_AddErrorTable(SAFE_errorTable);
