/* Runs PROGRAM ARG... with its output on /dev/null and prints its peak
 * resident size in bytes; the exit status is the program's (127: it could
 * not start, 126: it did not exit). A child keeps the peak of the process
 * it was forked from across exec: forked from this small process, the
 * program's own peak shows, not that of a benchmark grown large. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: peak_rss PROGRAM [ARG...]\n", stderr);
        return 127;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 127;
    if (!WIFEXITED(status)) return 126;
    printf("%ld\n", usage.ru_maxrss * 1024L); /* kB on Linux */
    return WEXITSTATUS(status);
}
