#pragma once
// Runs a program to its end with a given environment and collects what it
// wrote and how it ended.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cvn::test {

struct ProcessResult
{
    int exitCode = -1; // valid when the process exited
    int signal = 0;    // the signal that ended it, else 0
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ProcessOptions
{
    std::vector<std::string> args;
    // Added to (or, with nullopt, removed from) the parent's environment.
    std::map<std::string, std::optional<std::string>> env;
    std::filesystem::path workingDir;
    std::chrono::milliseconds timeout{60000};
    // Called every 50 ms while the process runs, with its pid; returning true
    // sends terminateSignal once.
    std::function<bool(int pid)> terminateWhen;
    int terminateSignal = SIGTERM;
    // Runs the program as this user and group (a test run as root, playing
    // another player).
    std::optional<unsigned> user;
};

ProcessResult RunProcess(const std::filesystem::path& program, const ProcessOptions& options);

// Path of the corvane program built beside the tests.
std::filesystem::path CorvaneProgram();

} // namespace cvn::test
