// A reporter that keeps, for each benchmark, the least processor time per iteration over its
// repetitions: on a shared machine the fastest run is the one least disturbed. The console
// shows only the repetitions' statistics.
#ifndef ZEPT_BENCH_BEST_TIME_H
#define ZEPT_BENCH_BEST_TIME_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class BestTimes : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that the output reads cleanly in a file.
    BestTimes() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    // Seconds per iteration, by the name the benchmark was registered under.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> aggregates;
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                aggregates.push_back(run);
                continue;
            }
            const double time = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto [best, added] = seconds.emplace(run.run_name.function_name, time);
            if (!added && time < best->second) {
                best->second = time;
            }
        }
        ConsoleReporter::ReportRuns(aggregates);
    }
};

#endif
