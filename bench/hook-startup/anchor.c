/* anchor: the least any hook must do, as a yardstick for corvane-hook. It reads its standard
 * input to the end, connects to the bridge socket, writes one line and, with "--await", reads
 * one line of answer. Like the hook, it ends with status 0 whatever happens.
 *
 *   anchor <socket-path> [--await]
 */
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 0;
    const int await = argc > 2 && strcmp(argv[2], "--await") == 0;

    char input[65536];
    size_t size = 0;
    for (ssize_t n; (n = read(0, input + size, sizeof input - size)) > 0;) size += (size_t)n;

    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) return 0;

    char line[256];
    const int length = snprintf(line, sizeof line, "{\"hookPayload\":{\"_0\":{\"wantsDirective\":%s,\"size\":%zu}}}\n",
                                await ? "true" : "false", size);
    if (write(fd, line, (size_t)length) != length) return 0;
    if (await) {
        char answer[4096];
        for (ssize_t n; (n = read(fd, answer, sizeof answer)) > 0;) {
            if (memchr(answer, '\n', (size_t)n) != NULL) break;
        }
    }
    close(fd);
    return 0;
}
