#pragma once
// Runs a program to its end with a given environment and collects what it
// wrote and how it ended.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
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
    // Runs the program without the capabilities that let root open or search
    // any file (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): a test run as root
    // then meets another owner's file as a player does, while the program
    // still reaches the build tree however closed the folders above it are.
    bool withoutFileAccessOverride = false;
};

// Output is read until the process's pipes close, or for a few seconds
// after it ended when a process it left behind still holds them.
ProcessResult RunProcess(const std::filesystem::path& program, const ProcessOptions& options);

// A process's state letter from /proc ('S' sleeping, 'T' stopped, 'Z' a
// zombie waiting for its reaper...); nothing once it is gone.
std::optional<char> ProcessState(int pid);

// The processes whose parent is `pid`, from /proc.
std::set<int> ChildProcesses(int pid);

// Path of the corvane program built beside the tests.
std::filesystem::path CorvaneProgram();

} // namespace cvn::test
