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
