/* LD_PRELOAD shim for tests: opening or reading one file of the board tree
 * fails, or a command runs right after the file is replaced.
 *
 * SYSTEMINFO_READ_FAULT = "open:EMFILE:/config/model/m.ini" (every open of
 * the file for reading fails) or "read:EIO:/config/model/m.ini" (it opens,
 * every read of it fails).
 * SYSTEMINFO_AFTER_REPLACE = "/config/panel/p.ini" with
 * SYSTEMINFO_AFTER_REPLACE_RUN = a shell command: the first rename onto the
 * file is followed by the command as soon as the writer lets go of the
 * folder (both variables are removed first, so it runs once): another
 * writer landing just after this one.
 *
 * Paths are board paths: the file under SYSTEMINFO_ROOT (after links: the
 * root is compared as the kernel names it), named by its full path or
 * relative to a folder (openat, openat2, renameat). The variables
 * are read at each call, so a test arms and disarms them with setenv and
 * unsetenv; unset, the shim changes nothing. */
#define _GNU_SOURCE
/* Both the plain and the 64-bit names are defined here, as the C library has them. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kNone, kOpen, kRead };

static int ErrnoByName(const char* name, size_t n) {
    static const struct {
        const char* name;
        int value;
    } kNames[] = {{"EIO", EIO}, {"EMFILE", EMFILE}, {"ENFILE", ENFILE}, {"ENOMEM", ENOMEM}};
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (strlen(kNames[i].name) == n && strncmp(kNames[i].name, name, n) == 0)
            return kNames[i].value;
    return EIO;
}

/* The armed fault: its kind, errno and board path (without its leading '/'). */
static int Armed(int* err, const char** boardPath) {
    const char* spec = getenv("SYSTEMINFO_READ_FAULT");
    if (spec == NULL) return kNone;
    const char* c1 = strchr(spec, ':');
    const char* c2 = c1 != NULL ? strchr(c1 + 1, ':') : NULL;
    if (c2 == NULL) return kNone;
    *err = ErrnoByName(c1 + 1, (size_t)(c2 - c1 - 1));
    *boardPath = c2 + 1;
    while (**boardPath == '/') ++*boardPath;
    if (strncmp(spec, "open:", 5) == 0) return kOpen;
    if (strncmp(spec, "read:", 5) == 0) return kRead;
    return kNone;
}

/* Whether path names the armed file: ends with its board path, and is either
 * relative or under the board root. */
static int Names(const char* path, const char* boardPath) {
    if (path == NULL) return 0;
    const size_t n = strlen(path), m = strlen(boardPath);
    if (m == 0 || n < m || strcmp(path + n - m, boardPath) != 0) return 0;
    if (n > m && path[n - m - 1] != '/') return 0;
    if (path[0] != '/') return 1;
    const char* root = getenv("SYSTEMINFO_ROOT");
    if (root == NULL) return 0;
    if (strncmp(path, root, strlen(root)) == 0) return 1;
    char real[4096];
    return realpath(root, real) != NULL && strncmp(path, real, strlen(real)) == 0;
}

/* path as the kernel takes it: relative to dir (a folder's descriptor) when
 * it does not start with '/'. */
static const char* FullPath(int dir, const char* path, char* buf, size_t size) {
    if (path == NULL || path[0] == '/' || dir == AT_FDCWD) return path;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    const ssize_t n = readlink(link, buf, size - 1);
    if (n <= 0) return path;
    buf[n] = '\0';
    snprintf(buf + n, size - (size_t)n, "/%s", path);
    return buf;
}

static int OpenFails(const char* path, int flags) {
    int err;
    const char* boardPath;
    if ((flags & O_ACCMODE) != O_RDONLY || Armed(&err, &boardPath) != kOpen) return 0;
    if (!Names(path, boardPath)) return 0;
    errno = err;
    return 1;
}

static int ReadFails(int fd) {
    int err;
    const char* boardPath;
    if (Armed(&err, &boardPath) != kRead) return 0;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    if (!Names(target, boardPath)) return 0;
    errno = err;
    return 1;
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

#define MODE_ARG(flags, mode)              \
    mode_t mode = 0;                       \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list ap;                        \
        va_start(ap, flags);               \
        mode = (mode_t)va_arg(ap, int);    \
        va_end(ap);                        \
    }

int open(const char* path, int flags, ...) {
    MODE_ARG(flags, mode);
    if (OpenFails(path, flags)) return -1;
    return ((int (*)(const char*, int, ...))Next("open"))(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    MODE_ARG(flags, mode);
    if (OpenFails(path, flags)) return -1;
    return ((int (*)(const char*, int, ...))Next("open64"))(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    MODE_ARG(flags, mode);
    char buf[4096];
    if (OpenFails(FullPath(dir, path, buf, sizeof buf), flags)) return -1;
    return ((int (*)(int, const char*, int, ...))Next("openat"))(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    MODE_ARG(flags, mode);
    char buf[4096];
    if (OpenFails(FullPath(dir, path, buf, sizeof buf), flags)) return -1;
    return ((int (*)(int, const char*, int, ...))Next("openat64"))(dir, path, flags, mode);
}

int __open_2(const char* path, int flags) {
    if (OpenFails(path, flags)) return -1;
    return ((int (*)(const char*, int))Next("__open_2"))(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (OpenFails(path, flags)) return -1;
    return ((int (*)(const char*, int))Next("__open64_2"))(path, flags);
}

#ifdef SYS_openat2
/* openat2 has no C library wrapper: it is reached through syscall(). */
struct OpenHow {
    unsigned long long flags, mode, resolve;
};
long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_openat2) {
        const struct OpenHow* how = (const struct OpenHow*)a[2];
        char buf[4096];
        if (how != NULL &&
            OpenFails(FullPath((int)a[0], (const char*)a[1], buf, sizeof buf), (int)how->flags))
            return -1;
    }
    return ((long (*)(long, ...))Next("syscall"))(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
#endif

/* The command armed for after the replacement, once the writer has let go
 * of the file's folder (its lock is held on the folder's descriptor, so the
 * other writer would wait for it): at the next close of a folder. */
static char* g_pending = NULL;

static void AfterReplace(const char* newPath) {
    const char* target = getenv("SYSTEMINFO_AFTER_REPLACE");
    const char* run = getenv("SYSTEMINFO_AFTER_REPLACE_RUN");
    if (target == NULL || run == NULL || g_pending != NULL) return;
    while (*target == '/') ++target;
    if (!Names(newPath, target)) return;
    g_pending = strdup(run);
    unsetenv("SYSTEMINFO_AFTER_REPLACE");
    unsetenv("SYSTEMINFO_AFTER_REPLACE_RUN");
}

int close(int fd) {
    struct stat st;
    const int folder = g_pending != NULL && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    const int rc = ((int (*)(int))Next("close"))(fd);
    if (folder) {
        char* command = g_pending;
        g_pending = NULL;
        const int saved = errno;
        if (system(command) == -1) perror("system");
        free(command);
        errno = saved;
    }
    return rc;
}

int rename(const char* from, const char* to) {
    const int rc = ((int (*)(const char*, const char*))Next("rename"))(from, to);
    if (rc == 0) AfterReplace(to);
    return rc;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    const int rc =
        ((int (*)(int, const char*, int, const char*))Next("renameat"))(fromDir, from, toDir, to);
    char buf[4096];
    if (rc == 0) AfterReplace(FullPath(toDir, to, buf, sizeof buf));
    return rc;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    const int rc = ((int (*)(int, const char*, int, const char*, unsigned))Next("renameat2"))(
        fromDir, from, toDir, to, flags);
    char buf[4096];
    if (rc == 0) AfterReplace(FullPath(toDir, to, buf, sizeof buf));
    return rc;
}

ssize_t read(int fd, void* buf, size_t n) {
    if (ReadFails(fd)) return -1;
    return ((ssize_t(*)(int, void*, size_t))Next("read"))(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
    if (ReadFails(fd)) return -1;
    return ((ssize_t(*)(int, void*, size_t, off_t))Next("pread"))(fd, buf, n, offset);
}

ssize_t pread64(int fd, void* buf, size_t n, off64_t offset) {
    if (ReadFails(fd)) return -1;
    return ((ssize_t(*)(int, void*, size_t, off64_t))Next("pread64"))(fd, buf, n, offset);
}
