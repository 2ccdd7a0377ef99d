/*
 * Forks Xvfb with its display-number descriptor on a pipe, reads the number written there, and
 * keeps the child's pid so End can terminate and reap it. Any failure leaves a reason in failure_
 * and no server running, so callers check Running or Failure before using Name.
 */
#include "PrivateDisplay.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>

namespace cvn::test {
namespace {

// Xvfb writes its display number to this descriptor once it listens.
constexpr int kDisplayFd = 3;
// Bounds the wait for the number; a server that never gives one is ended.
constexpr std::chrono::milliseconds kStartPatience{30'000};

} // namespace

PrivateDisplay::PrivateDisplay()
{
    int numberPipe[2];
    // O_CLOEXEC keeps both ends out of the exec'd program except for the copy placed on descriptor
    // 3.
    if (::pipe2(numberPipe, O_CLOEXEC) != 0) {
        failure_ = "pipe failed";
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        failure_ = "fork failed";
        ::close(numberPipe[0]);
        ::close(numberPipe[1]);
        return;
    }
    if (pid == 0) {
        // The copy Xvfb writes to must stay open across exec: dup2 clears
        // close-on-exec, but does nothing when the pipe already has the number.
        if (numberPipe[1] == kDisplayFd ? ::fcntl(kDisplayFd, F_SETFD, 0) != 0
                                        : ::dup2(numberPipe[1], kDisplayFd) < 0) {
            ::_exit(127);
        }
        // Sends Xvfb's own output to /dev/null; the dup2 copies do not carry close-on-exec, so
        // only this extra descriptor closes at exec.
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    ::close(numberPipe[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    // The number may arrive in pieces, so reading goes on until a newline ends it.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{numberPipe[0], POLLIN, 0};
        // The 100 ms timeout lets the deadline be checked regularly.
        if (::poll(&wait, 1, 100) <= 0) {
            continue;
        }
        std::array<char, 16> piece{};
        const ssize_t got = ::read(numberPipe[0], piece.data(), piece.size());
        if (got <= 0) {
            break; // Xvfb ended without a number
        }
        number.append(piece.data(), static_cast<std::size_t>(got));
    }
    ::close(numberPipe[0]);
    if (number.find('\n') == std::string::npos) {
        failure_ = "Xvfb gave no display number";
        End();
        return;
    }
    // For "5\n" this gives ":5".
    name_ = ":" + number.substr(0, number.find('\n'));
}

PrivateDisplay::~PrivateDisplay()
{
    End();
}

void PrivateDisplay::End()
{
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Retries a wait interrupted by a signal, so the child is reaped and not left a zombie.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

} // namespace cvn::test
