#include <cstdio>

int main() {
    std::puts("usage: corvane-setup <install|status|uninstall|init-policy> [--agent <name>] [--hook-path <path>]");
    return 0;
}
