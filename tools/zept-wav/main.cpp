/*
 * Runs the tool with the process arguments and standard streams, and returns zept_wav::run's
 * status.
 */
#include <cstdio>

#include "wav_tool.h"

int main(int argc, char **argv)
{
    return zept_wav::run(argc, argv, stdout, stderr);
}
