/* companion: a bridge companion that does the least, so that a benchmark times the hook and not
 * the companion. It accepts every connection on one thread, reads its lines, answers a hook
 * payload that wants a directive with an allow directive and closes; any other connection is
 * read to its end. It prints "ready" once it listens and runs until it is ended.
 *
 *   companion <socket-path>
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#define MAX_CONNECTIONS 256
#define LINE_LIMIT (1 << 20)

static const char directive[] =
    "{\"directive\":{\"_0\":{\"action\":\"allow\",\"reason\":\"Approved by Corvane policy rule Bash(npm test)\"}}}\n";

struct connection {
    int fd;
    char* pending;
    size_t size;
};

static struct connection connections[MAX_CONNECTIONS];
static struct pollfd watched[MAX_CONNECTIONS + 1];

static void drop(int i) {
    close(connections[i].fd);
    free(connections[i].pending);
    connections[i].fd = -1;
    connections[i].pending = NULL;
    connections[i].size = 0;
}

/* Reads what has arrived; false once the connection is done with. */
static int serve(struct connection* c) {
    char chunk[65536];
    const ssize_t n = read(c->fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return 1;
    if (n <= 0) return 0;
    if (c->size + (size_t)n > LINE_LIMIT) return 0;
    char* grown = realloc(c->pending, c->size + (size_t)n + 1);
    if (grown == NULL) return 0;
    c->pending = grown;
    memcpy(c->pending + c->size, chunk, (size_t)n);
    c->size += (size_t)n;
    c->pending[c->size] = '\0';
    char* start = c->pending;
    for (char* end; (end = memchr(start, '\n', c->size - (size_t)(start - c->pending))) != NULL; start = end + 1) {
        *end = '\0';
        if (strstr(start, "\"hookPayload\"") != NULL && strstr(start, "\"wantsDirective\":true") != NULL) {
            if (write(c->fd, directive, sizeof directive - 1) < 0) return 0;
            return 0;
        }
    }
    c->size -= (size_t)(start - c->pending);
    memmove(c->pending, start, c->size);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(argv[1]) >= sizeof address.sun_path) return 2;
    strcpy(address.sun_path, argv[1]);
    unlink(argv[1]);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind(listener, (const struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        perror("companion");
        return 1;
    }
    for (int i = 0; i < MAX_CONNECTIONS; ++i) connections[i].fd = -1;
    printf("ready\n");
    fflush(stdout);

    for (;;) {
        int count = 0;
        int slots[MAX_CONNECTIONS];
        watched[count++] = (struct pollfd){listener, POLLIN, 0};
        for (int i = 0; i < MAX_CONNECTIONS; ++i) {
            if (connections[i].fd < 0) continue;
            slots[count - 1] = i;
            watched[count++] = (struct pollfd){connections[i].fd, POLLIN, 0};
        }
        if (poll(watched, (nfds_t)count, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        for (int w = 1; w < count; ++w) {
            if (watched[w].revents != 0 && !serve(&connections[slots[w - 1]])) drop(slots[w - 1]);
        }
        if (watched[0].revents & POLLIN) {
            const int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
            if (fd < 0) continue;
            int i = 0;
            while (i < MAX_CONNECTIONS && connections[i].fd >= 0) ++i;
            if (i == MAX_CONNECTIONS) {
                close(fd);
                continue;
            }
            connections[i].fd = fd;
        }
    }
}
