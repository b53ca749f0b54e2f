// safewrite.cpp - temporary file, fsync, rename.
#include "base/safewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tkerrors.h"

// [SECTION] Helpers
static std::string Detail(const std::string& path, int err) {
    return err ? path + ": " + strerror(err) : path;
}

// The temporary lives next to the target (rename only works within one file
// system) and starts with a dot so a folder listing does not show it while it is
// being written. The base name is cut so the temporary's name stays within the
// usual 255-byte limit.
static std::string TempName(const std::string& dir, const std::string& base, unsigned attempt) {
    static unsigned counter = 0;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    unsigned mix = unsigned(getpid()) * 2654435761u ^ unsigned(ts.tv_nsec) ^ (++counter << 20) ^ attempt;
    char suffix[16];
    snprintf(suffix, sizeof suffix, ".%06x", mix & 0xffffffu);
    return dir + "/." + base.substr(0, 200) + suffix;
}

static void SyncFolder(const std::string& dir) {
    // Makes the rename itself durable. Some file systems refuse fsync on a folder;
    // the file is in place either way, so failures here are not reported.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// [SECTION] Writing
int SafeWriteFile(const char* path, const std::function<int(FILE*)>& writer) {
    if (!path || !*path) {
        EMF_REPORT(ERR_SAFE_CREATE, "no file name given");
        return 1;
    }
    std::string target = path;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        // A dangling link resolves to nothing; it is then replaced like a missing file.
        if (char* real = realpath(path, nullptr)) {
            target = real;
            free(real);
        }
    }
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        EMF_REPORT(ERR_SAFE_NOTFILE, path);
        return 1;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
        EMF_REPORT(ERR_SAFE_CREATE, Detail(path, errno).c_str());
        return 1;
    }
    if (!exists && errno != ENOENT) {
        EMF_REPORT(ERR_SAFE_CREATE, Detail(path, errno).c_str());
        return 1;
    }

    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A new file is created 0666 so the kernel applies the umask (and a folder's
    // default ACL) exactly as for a plain create; a replacement starts private and
    // takes the old file's bits below.
    std::string temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp = TempName(dir, base, attempt);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        EMF_REPORT(ERR_SAFE_CREATE, Detail(path, errno).c_str());
        return 1;
    }
    if (exists) {
        // Owner and group first: a change of owner clears set-id bits, which fchmod
        // then restores. Only root may give the file away, so fchown may fail.
        if (fchown(fd, st.st_uid, st.st_gid) != 0) { /* stays the writer's */ }
        if (fchmod(fd, st.st_mode & 07777) != 0) {
            int err = errno;
            close(fd);
            unlink(temp.c_str());
            EMF_REPORT(ERR_SAFE_CREATE, Detail(path, err).c_str());
            return 1;
        }
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        int err = errno;
        close(fd);
        unlink(temp.c_str());
        EMF_REPORT(ERR_SAFE_CREATE, Detail(path, err).c_str());
        return 1;
    }

    errno = 0;
    int rc = writer ? writer(f) : SAFE_WRITE_OK;
    int err = errno;
    if (rc == SAFE_WRITE_OK) {
        // Buffered data and delayed allocation make a full disk show up only here.
        if (fflush(f) != 0 || ferror(f)) rc = SAFE_WRITE_FAILED, err = errno;
        else if (fsync(fileno(f)) != 0) rc = SAFE_WRITE_FAILED, err = errno;
    }
    if (fclose(f) != 0 && rc == SAFE_WRITE_OK) rc = SAFE_WRITE_FAILED, err = errno;
    if (rc != SAFE_WRITE_OK) {
        unlink(temp.c_str());
        if (rc != SAFE_WRITE_SILENT) EMF_REPORT(ERR_SAFE_WRITE, Detail(path, err).c_str());
        return 1;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        unlink(temp.c_str());
        EMF_REPORT(ERR_SAFE_REPLACE, Detail(path, err).c_str());
        return 1;
    }
    SyncFolder(dir);
    return 0;
}

int SafeWriteBytes(const char* path, const void* data, size_t len) {
    return SafeWriteFile(path, [&](FILE* f) {
        return len == 0 || fwrite(data, 1, len, f) == len ? SAFE_WRITE_OK : SAFE_WRITE_FAILED;
    });
}
