#pragma once

#include <optional>

// --help and --version, which every command answers itself before anything else runs: they
// need no display, read no settings and make no file.
//
// When the arguments are exactly one of the two, prints `help` or "<name> (Ringwell) <version>"
// on standard output and returns the exit status (0, or 1 when the text could not be written);
// for any other arguments returns nothing and the command goes on as usual.
std::optional<int> AnswerInfoOption(int argc, const char *const *argv, const char *name, const char *help);
