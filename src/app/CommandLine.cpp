/*
 * Reads the program's command line with cxxopts and decides only whether the console window stays
 * open. The help option and parse errors end the process from here, so the caller only ever sees a
 * boolean.
 */
#include "app/CommandLine.h"

#include "core/ProgramInfo.h"

#include <cxxopts.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace cvn {
namespace {

constexpr int kHelpExitCode = 0;
constexpr int kBadOptionExitCode = 1;

} // namespace

bool ParseCommandLine(int argc, char** argv)
{
    // With no arguments beyond the program name, no parser is built and the console is hidden.
    if (argc < 2) {
        return false;
    }
    cxxopts::Options options(kProgramName, fmt::format("{}\n", kProgramTitle));
    // Unknown options pass through without error.
    options.allow_unrecognised_options();
    options.add_options()("C,console", "Keep console window after starting",
                          cxxopts::value<bool>()->default_value("false"))(
        "h,help", "Show supported command line arguments");

    try {
        cxxopts::ParseResult result = options.parse(argc, argv);
        if (result.count("help") > 0) {
            std::cout << options.help() << '\n' << std::flush;
            // Help exits the process at once with code 0, so nothing after the parse runs.
            std::exit(kHelpExitCode);
        }
        // Presence counts, not the value: "--console=false" keeps the console too.
        return result.count("console") > 0;
    } catch (const cxxopts::exceptions::exception& e) {
        std::cerr << e.what() << '\n' << std::flush;
        std::exit(kBadOptionExitCode);
    }
}

} // namespace cvn
