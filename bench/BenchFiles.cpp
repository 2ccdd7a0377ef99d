/*
 * Gives the benchmarks a folder for the fixtures they generate, and runs chdman as a child process
 * to compress a raw drive image into a CHD; RunChdman blocks until chdman exits and throws if it
 * cannot start, cannot be waited on, or does not succeed.
 */
#include "BenchFiles.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace cvn::bench {

namespace fs = std::filesystem;

fs::path BenchFolder()
{
    const char* folder = std::getenv("CVN_BENCH_DIR");
    return folder != nullptr ? fs::path(folder) : fs::temp_directory_path() / "corvane-bench";
}

void RunChdman(const fs::path& raw, const fs::path& chd)
{
    // The program path comes from CVN_CHDMAN; posix_spawn, unlike posix_spawnp, does no PATH
    // search, so it must name the file directly.
    std::string program = CVN_CHDMAN;
    std::string in = raw.string();
    std::string out = chd.string();
    char* args[] = {program.data(),
                    const_cast<char*>("createhd"),
                    const_cast<char*>("-f"),
                    const_cast<char*>("-i"),
                    in.data(),
                    const_cast<char*>("-o"),
                    out.data(),
                    nullptr};
    pid_t pid = 0;
    int status = 0;
    // A child killed by a signal fails the WIFEXITED test, so it throws just as a nonzero exit
    // code does.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("chdman createhd failed");
    }
}

} // namespace cvn::bench
