// A library preloaded (LD_PRELOAD) into a child process of a test, so that the file system
// answers as some mounts and some moments make it answer. Each knob is an environment variable:
//
//   TOVINA_SHIM_MODES_FIXED=1      every empty regular file reads as open to others (0044 added to
//                                  its mode), whatever it was made with, as on a FAT, exFAT or
//                                  NTFS disk mounted with umask=022 or a network share mounted
//                                  with file_mode=0644 (where every file reads 0644). Through
//                                  every stat call a program makes: stat, fstat, lstat, fstatat
//                                  (and their 64-bit names), statx, and the __xstat names of older
//                                  C libraries.
//   TOVINA_SHIM_STAT_MEET=dir      after the process's first stat call (stat, fstat, ...) that
//   TOVINA_SHIM_STAT_INODE=n       reads the file of inode number n, makes dir/stat-read and waits
//                                  (60 s at most) for dir/stat-go: the test changes the file in
//                                  between, as its owner would once it has been looked at.
//
// Each call is handed to the next definition of its name (the C library, or a sanitizer's
// interceptor in front of it). Built without the sanitizers: it runs before their runtime in the
// order of libraries.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

static int ModesFixed(void) {
    const char* knob = getenv("TOVINA_SHIM_MODES_FIXED");
    return knob != NULL && strcmp(knob, "1") == 0;
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

// What a mount that fixes modes shows of an empty regular file.
static void Widen(int result, mode_t* mode, off_t size) {
    if (result == 0 && S_ISREG(*mode) && size == 0 && ModesFixed()) {
        *mode |= S_IRGRP | S_IROTH;
    }
}

// Makes dir/reached, then waits (60 s at most) for the test to make dir/go.
static void Meet(const char* dir, const char* reached, const char* go) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, reached);
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    }
    snprintf(path, sizeof path, "%s/%s", dir, go);
    const struct timespec pause = {0, 2000000};
    for (int waited = 0; waited < 30000 && access(path, F_OK) != 0; ++waited) {
        nanosleep(&pause, NULL);
    }
}

// Waits for the test after the first look at the file TOVINA_SHIM_STAT_INODE names.
static void MeetAfterStat(int result, unsigned long long inode) {
    static int met;
    const char* dir = getenv("TOVINA_SHIM_STAT_MEET");
    const char* wanted = getenv("TOVINA_SHIM_STAT_INODE");
    if (result != 0 || met || dir == NULL || wanted == NULL ||
        strtoull(wanted, NULL, 10) != inode) {
        return;
    }
    met = 1;
    Meet(dir, "stat-read", "stat-go");
}

#define SHIM_STAT(name, params, args, buf)                                                         \
    SHIM_EXPORT int name params {                                                                  \
        static int(*next) params;                                                                  \
        if (next == NULL) {                                                                        \
            next = (int(*) params)Next(#name);                                                     \
        }                                                                                          \
        if (next == NULL) {                                                                        \
            errno = ENOSYS;                                                                        \
            return -1;                                                                             \
        }                                                                                          \
        const int result = next args;                                                              \
        Widen(result, &(buf)->st_mode, (buf)->st_size);                                            \
        MeetAfterStat(result, (unsigned long long)(buf)->st_ino);                                  \
        return result;                                                                             \
    }

SHIM_STAT(stat, (const char* path, struct stat* buf), (path, buf), buf)
SHIM_STAT(lstat, (const char* path, struct stat* buf), (path, buf), buf)
SHIM_STAT(fstat, (int fd, struct stat* buf), (fd, buf), buf)
SHIM_STAT(fstatat, (int dir, const char* path, struct stat* buf, int flags),
          (dir, path, buf, flags), buf)
SHIM_STAT(stat64, (const char* path, struct stat64* buf), (path, buf), buf)
SHIM_STAT(lstat64, (const char* path, struct stat64* buf), (path, buf), buf)
SHIM_STAT(fstat64, (int fd, struct stat64* buf), (fd, buf), buf)
SHIM_STAT(fstatat64, (int dir, const char* path, struct stat64* buf, int flags),
          (dir, path, buf, flags), buf)
// The names older C libraries' headers call the above through.
SHIM_STAT(__xstat, (int ver, const char* path, struct stat* buf), (ver, path, buf), buf)
SHIM_STAT(__lxstat, (int ver, const char* path, struct stat* buf), (ver, path, buf), buf)
SHIM_STAT(__fxstat, (int ver, int fd, struct stat* buf), (ver, fd, buf), buf)
SHIM_STAT(__fxstatat, (int ver, int dir, const char* path, struct stat* buf, int flags),
          (ver, dir, path, buf, flags), buf)
SHIM_STAT(__xstat64, (int ver, const char* path, struct stat64* buf), (ver, path, buf), buf)
SHIM_STAT(__lxstat64, (int ver, const char* path, struct stat64* buf), (ver, path, buf), buf)
SHIM_STAT(__fxstat64, (int ver, int fd, struct stat64* buf), (ver, fd, buf), buf)
SHIM_STAT(__fxstatat64, (int ver, int dir, const char* path, struct stat64* buf, int flags),
          (ver, dir, path, buf, flags), buf)

SHIM_EXPORT int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* buf) {
    static int (*next)(int, const char*, int, unsigned int, struct statx*);
    if (next == NULL) {
        next = (int (*)(int, const char*, int, unsigned int, struct statx*))Next("statx");
    }
    if (next == NULL) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(dir, path, flags, mask, buf);
    if (result == 0 && (buf->stx_mask & (STATX_TYPE | STATX_MODE | STATX_SIZE)) ==
                               (STATX_TYPE | STATX_MODE | STATX_SIZE)) {
        mode_t mode = buf->stx_mode;
        Widen(0, &mode, (off_t)buf->stx_size);
        buf->stx_mode = (__u16)mode;
    }
    return result;
}
