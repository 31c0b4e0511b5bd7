#include "platform/commandinfo.h"

#include <cstdio>
#include <cstring>

std::optional<int> AnswerInfoOption(int argc, const char *const *argv, const char *name, const char *help)
{
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(help, stdout);
    else if (std::strcmp(argv[1], "--version") == 0)
        std::printf("%s (Ringwell) %s\n", name, RINGWELL_VERSION);
    else
        return std::nullopt;
    // A full disk or a closed pipe is an error here, as for any other output.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
