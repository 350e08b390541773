/* rounds: times programs from start to exit, many rounds interleaved, and prints each one's
 * median with its 10th and 90th percentiles.
 *
 *   rounds <rounds> <plan-file>
 *
 * The plan has one program per line, its fields separated by tabs: a label, the file to give it
 * as standard input ("-" for none), NAME=VALUE words added to its environment, then the program
 * and its arguments. Every round runs each program once, in an order shuffled afresh, so that no
 * program always runs right after the same other one. Two rounds are run first and not counted.
 * Standard output and error go to /dev/null.
 *
 * Output, one line per program: label, median, 10th and 90th percentile (milliseconds), the
 * number of runs that did not end with status 0, and the median of the minor page faults of a run
 * (a count the machine's load does not move).
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

#define MAX_PROGRAMS 32
#define MAX_WORDS 64
#define WARM_UP 2

struct program {
    char* label;
    char* input;
    char* argv[MAX_WORDS];
    char** envp;
    double* times;
    double* faults;
    int failures;
};

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* One run, in milliseconds; negative when it did not end with status 0. Its minor page faults
 * go to `faults`. */
static double runOnce(const struct program* p, double* faults) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, strcmp(p->input, "-") == 0 ? "/dev/null" : p->input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    const double start = now();
    const int spawned = posix_spawn(&child, p->argv[0], &actions, NULL, p->argv, p->envp);
    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    if (spawned == 0) wait4(child, &status, 0, &usage);
    const double elapsed = now() - start;
    *faults = (double)usage.ru_minflt;
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double percentile(const double* sorted, int count, double fraction) {
    if (count == 0) return 0;
    const int index = (int)(fraction * (count - 1) + 0.5);
    return sorted[index];
}

/* Whether a word is NAME=VALUE, NAME made of letters, digits and underscores. */
static int isAssignment(const char* word) {
    const size_t name = strspn(word, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
    return name > 0 && word[name] == '=';
}

/* The environment with the program's NAME=VALUE words replacing or joining its entries. */
static char** environmentWith(char** words, int count) {
    int size = 0;
    while (environ[size] != NULL) ++size;
    char** envp = calloc((size_t)(size + count + 1), sizeof *envp);
    int used = 0;
    for (int i = 0; i < size; ++i) {
        int replaced = 0;
        for (int w = 0; w < count; ++w) {
            const size_t name = (size_t)(strchr(words[w], '=') - words[w]) + 1;
            if (strncmp(environ[i], words[w], name) == 0) replaced = 1;
        }
        if (!replaced) envp[used++] = environ[i];
    }
    for (int w = 0; w < count; ++w) envp[used++] = words[w];
    return envp;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: rounds <rounds> <plan-file>\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    FILE* plan = fopen(argv[2], "r");
    if (rounds < 1 || plan == NULL) return 2;

    static struct program programs[MAX_PROGRAMS];
    int count = 0;
    char* line = NULL;
    size_t capacity = 0;
    while (getline(&line, &capacity, plan) > 0 && count < MAX_PROGRAMS) {
        line[strcspn(line, "\n")] = '\0';
        if (line[0] == '\0') continue;
        struct program* p = &programs[count];
        char* fields[MAX_WORDS + 2];
        int n = 0;
        for (char* field = strtok(strdup(line), "\t"); field != NULL && n < MAX_WORDS + 1; field = strtok(NULL, "\t"))
            fields[n++] = field;
        if (n < 3) continue;
        p->label = fields[0];
        p->input = fields[1];
        int first = 2;
        while (first < n && isAssignment(fields[first])) ++first;
        if (first == n) continue;
        p->envp = environmentWith(fields + 2, first - 2);
        for (int i = first; i < n; ++i) p->argv[i - first] = fields[i];
        p->times = calloc((size_t)rounds, sizeof(double));
        p->faults = calloc((size_t)rounds, sizeof(double));
        ++count;
    }

    int order[MAX_PROGRAMS];
    for (int k = 0; k < count; ++k) order[k] = k;
    srand(1);
    for (int round = -WARM_UP; round < rounds; ++round) {
        for (int k = count - 1; k > 0; --k) {
            const int other = rand() % (k + 1);
            const int kept = order[k];
            order[k] = order[other];
            order[other] = kept;
        }
        for (int k = 0; k < count; ++k) {
            struct program* p = &programs[order[k]];
            double faults = 0;
            const double elapsed = runOnce(p, &faults);
            if (round < 0) continue;
            if (elapsed < 0) ++p->failures;
            p->times[round] = elapsed < 0 ? 0 : elapsed;
            p->faults[round] = faults;
        }
    }

    for (int k = 0; k < count; ++k) {
        struct program* p = &programs[k];
        qsort(p->times, (size_t)rounds, sizeof(double), compare);
        qsort(p->faults, (size_t)rounds, sizeof(double), compare);
        printf("%s\t%.3f\t%.3f\t%.3f\t%d\t%.0f\n", p->label, percentile(p->times, rounds, 0.5),
               percentile(p->times, rounds, 0.1), percentile(p->times, rounds, 0.9), p->failures,
               percentile(p->faults, rounds, 0.5));
    }
    return 0;
}
