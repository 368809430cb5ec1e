/* Fault injection for whole tool runs, loaded with LD_PRELOAD: every call
 * of the file functions the library uses (open, openat, openat2 through
 * syscall, read, write, fsync, fdatasync, rename, renameat, fallocate,
 * posix_fallocate, ftruncate, close, unlinkat, flock, fchmod, fchown) on a
 * file, never on stdin, stdout or stderr, is counted in a counter shared by
 * the process and its children; the call numbered FAULT_AT fails with
 * FAULT_ERRNO. FAULT_STATE names the counter's file (16 bytes: calls made,
 * bytes read); FAULT_LOG, when set, gets the name of the call that failed.
 */
#define _GNU_SOURCE
/* Both the plain and the 64-bit names are defined here, as the C library has them. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static volatile uint64_t* g_state; /* [0] calls, [1] bytes read */
static uint64_t g_at;
static int g_errno = EIO;

__attribute__((constructor)) static void Init(void) {
    const char* state = getenv("FAULT_STATE");
    const char* at = getenv("FAULT_AT");
    const char* err = getenv("FAULT_ERRNO");
    if (at != NULL) g_at = strtoull(at, NULL, 10);
    if (err != NULL) g_errno = atoi(err);
    if (state == NULL) return;
    int fd = (int)syscall(SYS_openat, AT_FDCWD, state, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    void* p = mmap(NULL, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    syscall(SYS_close, fd);
    if (p != MAP_FAILED) g_state = (volatile uint64_t*)p;
}

static int g_fd = -1; /* the descriptor of the call being counted, for the log */

static void Note(const char* what) {
    const char* log = getenv("FAULT_LOG");
    if (log == NULL) return;
    int fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char file[256] = "", link[32];
    if (g_fd >= 0) {
        snprintf(link, sizeof link, "/proc/self/fd/%d", g_fd);
        ssize_t k = readlink(link, file, sizeof file - 1);
        file[k > 0 ? k : 0] = '\0';
    }
    char line[512];
    int n =
        snprintf(line, sizeof line, "%d %s %s %s\n", (int)getpid(), what, file, strerror(g_errno));
    if (n > 0) syscall(SYS_write, fd, line, (size_t)n);
    syscall(SYS_close, fd);
}

/* Whether this call is the one to fail. */
static int Fail(const char* what) {
    if (g_state == NULL) return 0;
    uint64_t n = __atomic_add_fetch(&g_state[0], 1, __ATOMIC_SEQ_CST);
    if (g_at == 0 || n != g_at) return 0;
    Note(what);
    errno = g_errno;
    return 1;
}

static void Read(ssize_t n) {
    if (g_state != NULL && n > 0) __atomic_add_fetch(&g_state[1], (uint64_t)n, __ATOMIC_SEQ_CST);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))
#define ON_FILE(fd) ((fd) > 2)

static mode_t ModeArg(int flags, va_list ap) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (Fail("open")) return -1;
    return REAL(open)(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (Fail("open")) return -1;
    return REAL(open64)(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (Fail("openat")) return -1;
    return REAL(openat)(dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (Fail("openat")) return -1;
    return REAL(openat64)(dir, path, flags, mode);
}

long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
    va_end(ap);
#ifdef SYS_openat2
    if (number == SYS_openat2 && Fail("openat2")) return -1;
#endif
    return REAL(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

ssize_t read(int fd, void* buf, size_t n) {
    g_fd = fd;
    int failed = ON_FILE(fd) && Fail("read");
    g_fd = -1;
    if (failed) return -1;
    ssize_t got = REAL(read)(fd, buf, n);
    if (ON_FILE(fd)) Read(got);
    return got;
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    if (ON_FILE(fd) && Fail("pread")) return -1;
    ssize_t got = REAL(pread)(fd, buf, n, at);
    Read(got);
    return got;
}
ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
    if (ON_FILE(fd) && Fail("pread")) return -1;
    ssize_t got = REAL(pread64)(fd, buf, n, at);
    Read(got);
    return got;
}
ssize_t write(int fd, const void* buf, size_t n) {
    if (ON_FILE(fd) && Fail("write")) return -1;
    return REAL(write)(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    if (ON_FILE(fd) && Fail("pwrite")) return -1;
    return REAL(pwrite)(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    if (ON_FILE(fd) && Fail("pwrite")) return -1;
    return REAL(pwrite64)(fd, buf, n, at);
}
int fsync(int fd) {
    if (Fail("fsync")) return -1;
    return REAL(fsync)(fd);
}
int fdatasync(int fd) {
    if (Fail("fdatasync")) return -1;
    return REAL(fdatasync)(fd);
}
int close(int fd) {
    /* The descriptor is gone even when close reports an error. */
    if (ON_FILE(fd) && Fail("close")) {
        REAL(close)(fd);
        errno = g_errno;
        return -1;
    }
    return REAL(close)(fd);
}
int rename(const char* from, const char* to) {
    if (Fail("rename")) return -1;
    return REAL(rename)(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (Fail("renameat")) return -1;
    return REAL(renameat)(fromDir, from, toDir, to);
}
int unlinkat(int dir, const char* path, int flags) {
    if (Fail("unlinkat")) return -1;
    return REAL(unlinkat)(dir, path, flags);
}
int fallocate(int fd, int mode, off_t at, off_t len) {
    if (Fail("fallocate")) return -1;
    return REAL(fallocate)(fd, mode, at, len);
}
int fallocate64(int fd, int mode, off64_t at, off64_t len) {
    if (Fail("fallocate")) return -1;
    return REAL(fallocate64)(fd, mode, at, len);
}
int posix_fallocate(int fd, off_t at, off_t len) {
    if (Fail("posix_fallocate")) return g_errno;
    return REAL(posix_fallocate)(fd, at, len);
}
int posix_fallocate64(int fd, off64_t at, off64_t len) {
    if (Fail("posix_fallocate")) return g_errno;
    return REAL(posix_fallocate64)(fd, at, len);
}
int ftruncate(int fd, off_t len) {
    if (Fail("ftruncate")) return -1;
    return REAL(ftruncate)(fd, len);
}
int ftruncate64(int fd, off64_t len) {
    if (Fail("ftruncate")) return -1;
    return REAL(ftruncate64)(fd, len);
}
int flock(int fd, int op) {
    if (Fail("flock")) return -1;
    return REAL(flock)(fd, op);
}
int fchmod(int fd, mode_t mode) {
    if (Fail("fchmod")) return -1;
    return REAL(fchmod)(fd, mode);
}
int fchown(int fd, uid_t uid, gid_t gid) {
    if (Fail("fchown")) return -1;
    return REAL(fchown)(fd, uid, gid);
}
