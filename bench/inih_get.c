/* Prints the value of SECTION KEY in an INI file parsed with inih, the last
 * one where the key is given twice; status 1 when it is missing. The plain
 * C program that the tool's get is held against. */
#include <ini.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

struct Wanted {
    const char* section;
    const char* name;
    char* value;
};

static int Handle(void* user, const char* section, const char* name, const char* value) {
    struct Wanted* w = user;
    if (strcasecmp(section, w->section) == 0 && strcasecmp(name, w->name) == 0) {
        free(w->value);
        w->value = strdup(value);
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: bench_inih_get FILE SECTION KEY\n");
        return 2;
    }
    struct Wanted w = {argv[2], argv[3], NULL};
    if (ini_parse(argv[1], Handle, &w) < 0) {
        perror(argv[1]);
        return 1;
    }
    if (w.value == NULL) return 1;
    puts(w.value);
    free(w.value);
    return 0;
}
