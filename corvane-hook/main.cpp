#include <cstdio>

int main() {
    std::fputs("usage: corvane-hook --source <agent> --event <hook event>\n"
               "       corvane-hook --statusline [--chain-b64 <command>]\n",
               stderr);
    return 0;
}
