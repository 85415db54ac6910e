// The zept-wav command line: reads a WAVE file or headerless samples, converts them through
// the library's plan and writes a WAVE file or headerless samples.
#ifndef ZEPT_WAV_TOOL_H
#define ZEPT_WAV_TOOL_H

#include <cstdio>

namespace zept_wav {

// Runs the command with its arguments (argv[0] is the program): the exit status. Reports
// go to `out` (--verbose) and problems, one line each, to `err`.
int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

} // namespace zept_wav

#endif
