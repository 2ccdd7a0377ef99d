/*
 * Starts a program with fork and execve, with stdout and stderr on two non-blocking pipes that a
 * poll loop drains while waiting for the process to end, sending an optional signal when the
 * caller's condition holds and SIGKILL at the timeout. The child can shed root's file access
 * capabilities before exec, and reports any failed step on its stderr with exit code 127.
 * ProcessState and ChildProcesses read /proc/<pid>/stat through one parser.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace cvn::test {
namespace {

// Reads until the non-blocking pipe has nothing more (read returns -1) or ends; only end of file
// (0) marks it closed, so an error leaves it open for the next pass.
void DrainInto(int fd, std::string& sink, bool& open)
{
    std::array<char, 4096> buffer{};
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            sink.append(buffer.data(), static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            open = false;
        }
        return;
    }
}

// How long the output is read after the process ended.
constexpr std::chrono::seconds kOutputGrace{5};

constexpr std::array kFileAccessOverrides{CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// In the forked child: takes the file access overrides out of every set that
// could give them back, so that they stay gone across exec, where root is
// otherwise granted its whole bounding set. The bounding set is changed only
// where it still holds them, which needs CAP_SETPCAP.
bool DropFileAccessOverrides()
{
    // Version 3 uses two 32-bit data slots per set; pid 0 means the calling process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
    if (syscall(SYS_capget, &header, sets.data()) != 0) {
        return false;
    }
    for (const int capability : kFileAccessOverrides) {
        // PR_CAPBSET_READ returns 1 while the capability is still in the bounding set; a drop that
        // fails there ends the child.
        if (prctl(PR_CAPBSET_READ, capability, 0, 0, 0) == 1 &&
            prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            return false;
        }
        // Example: CAP_DAC_READ_SEARCH is 2, so its index is 0 and keep clears bit 2 in the
        // effective, permitted and inheritable sets alike.
        const std::uint32_t keep = ~static_cast<std::uint32_t>(CAP_TO_MASK(capability));
        __user_cap_data_struct& set = sets[CAP_TO_INDEX(capability)];
        set.effective &= keep;
        set.permitted &= keep;
        set.inheritable &= keep;
    }
    return syscall(SYS_capset, &header, sets.data()) == 0;
}

// Ends the forked child before exec, saying why on its standard error with
// calls that are safe between fork and exec.
[[noreturn]] void ChildFailed(const char* step)
{
    // Unlike strerror, strerrordesc_np does not translate or format, and returns null for an
    // unknown number.
    const char* reason = strerrordesc_np(errno);
    for (const char* part :
         {"RunProcess: ", step, " failed: ", reason != nullptr ? reason : "?", "\n"}) {
        // The write result is discarded, since nothing more can be reported if stderr fails.
        static_cast<void>(!write(STDERR_FILENO, part, strlen(part)));
    }
    _exit(127);
}

struct ProcStat
{
    char state = 0;
    int parent = 0;
};

// The fields of a /proc/<pid>/stat file this runner reads; nothing when the
// process is gone.
std::optional<ProcStat> ReadProcStat(const std::filesystem::path& stat)
{
    std::ifstream file(stat);
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    // "pid (name) state ppid ...": the name may hold anything but the last ")".
    const size_t name = line.rfind(')');
    if (name == std::string::npos) {
        return std::nullopt;
    }
    // For "12 (a b) S 1 ..." the text after the last ')' is " S 1 ...", giving state 'S' and
    // parent 1.
    std::istringstream fields(line.substr(name + 1));
    ProcStat read;
    if (!(fields >> read.state >> read.parent)) {
        return std::nullopt;
    }
    return read;
}

} // namespace

ProcessResult RunProcess(const std::filesystem::path& program, const ProcessOptions& options)
{
    // Copies the parent's environment into a sorted map so options.env can replace or erase names;
    // entries without '=' are dropped.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            env[name] = *value;
        } else {
            env.erase(name);
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) {
        envStrings.push_back(name + "=" + value);
    }
    // The pointers point into envStrings and argStrings, so those vectors must not change until
    // execve.
    std::vector<char*> envp;
    for (std::string& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    // argv[0] is also the file execve runs, so a bare name is not looked up on PATH.
    std::vector<std::string> argStrings{program.string()};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the program; the dup2 copies on descriptors 1 and 2
    // stay open across exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
            ChildFailed("chdir");
        }
        if (options.withoutFileAccessOverride && !DropFileAccessOverrides()) {
            ChildFailed("dropping the file access capabilities");
        }
        execve(argv[0], argv.data(), envp.data());
        ChildFailed("execve");
    }
    close(outPipe[1]);
    close(errPipe[1]);
    // Non-blocking reads let DrainInto empty a pipe without stalling the loop.
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

    ProcessResult result;
    bool outOpen = true;
    bool errOpen = true;
    bool terminated = false;
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    int status = 0;
    bool exited = false;
    std::chrono::steady_clock::time_point exitedAt{};
    // Runs until the process is reaped and both pipes reach end of file, so output written just
    // before exit is still collected.
    while (!exited || outOpen || errOpen) {
        // A process it left behind may hold the pipes open for ever.
        if (exited && std::chrono::steady_clock::now() - exitedAt > kOutputGrace) {
            break;
        }
        std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
        // Waits at most 50 ms, which sets how often terminateWhen and the deadline are checked;
        // both drains run whatever poll returns.
        poll(fds.data(), fds.size(), 50);
        if (outOpen) {
            DrainInto(outPipe[0], result.out, outOpen);
        }
        if (errOpen) {
            DrainInto(errPipe[0], result.err, errOpen);
        }
        // WNOHANG reaps without blocking; status then holds how the process ended.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            exitedAt = std::chrono::steady_clock::now();
        }
        // Once reaped, each pass only drains output, for at most kOutputGrace.
        if (exited) {
            continue;
        }
        // terminateWhen is asked each pass until it first returns true; the signal is sent once.
        if (!terminated && options.terminateWhen && options.terminateWhen(pid)) {
            kill(pid, options.terminateSignal);
            terminated = true;
        }
        // At the timeout the child is killed and waited for, so status reports SIGKILL and
        // result.signal is set.
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            exited = true;
            exitedAt = std::chrono::steady_clock::now();
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    // status always comes from a waitpid here, since the loop ends only after the process was
    // reaped; exitCode stays -1 when a signal ended it.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::optional<char> ProcessState(int pid)
{
    const std::optional<ProcStat> stat =
        ReadProcStat(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
    return stat ? std::optional(stat->state) : std::nullopt;
}

std::set<int> ChildProcesses(int pid)
{
    std::set<int> children;
    std::error_code error;
    // An error opening or walking /proc ends the scan with the children found so far.
    std::filesystem::directory_iterator proc("/proc", error);
    for (; !error && proc != std::filesystem::directory_iterator(); proc.increment(error)) {
        // A process that ended mid-scan gives no stat and is skipped.
        const std::optional<ProcStat> stat = ReadProcStat(proc->path() / "stat");
        if (stat && stat->parent == pid) {
            children.insert(std::stoi(proc->path().filename().string()));
        }
    }
    return children;
}

std::filesystem::path CorvaneProgram()
{
    return std::filesystem::path(CVN_BINARY_DIR) / "src" / "app" / "corvane";
}

} // namespace cvn::test
