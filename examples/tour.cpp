// A tour of ZEPT on built-in data: what an application sees, step by step. Every file it
// writes goes into one folder: `zept_tour [--out DIR]`, demo-output by default.
#include "tour.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ZEPT.h"

namespace {

std::filesystem::path out_dir = "demo-output";

// Why the running step failed.
struct Failure {
    std::string why;
    std::string path;
} failure;

} // namespace

std::string output_path(const std::string &file)
{
    return (out_dir / file).string();
}

void print_written(const std::string &path, const std::string &what)
{
    std::printf("  wrote %s (%s)\n", path.c_str(), what.c_str());
}

bool fail(const std::string &why, const std::string &path)
{
    failure = {why, path};
    return false;
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out_dir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--out DIR]\n", argv[0]);
            return 2;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
    if (error) {
        std::fprintf(stderr, "The tour cannot write into %s: %s\n", out_dir.c_str(),
                     error.message().c_str());
        return 1;
    }

    struct Step {
        const char *name;
        bool (*run)();
    };
    // New steps go between bring-up and take-down.
    constexpr Step steps[] = {{"bring-up", tour_subsystems}, {"blits", tour_blits},
                              {"audio", tour_audio},         {"joysticks", tour_joystick},
                              {"video", tour_video},         {"threads", tour_threads},
                              {"take-down", tour_quit}};
    for (const Step &step : steps) {
        if (!step.run()) {
            std::fflush(stdout);
            std::fprintf(stderr, "The tour failed at the %s step: %s\n", step.name,
                         failure.why.c_str());
            if (!failure.path.empty()) {
                std::fprintf(stderr, "  file: %s\n", failure.path.c_str());
            }
            ZEPT_Quit();
            return 1;
        }
    }
    return 0;
}
