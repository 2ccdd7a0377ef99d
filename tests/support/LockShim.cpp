// Stands in front of the C library's flock and fcntl in a corvane process that
// an end-to-end test starts with LD_PRELOAD, for what a test cannot arrange
// on its own disk:
//   CVN_SHIM_FLOCK_ERROR=<errno>    every flock fails with it, as on a file
//                                   system without flock;
//   CVN_SHIM_OFD_ERROR=<errno>      every F_OFD_SETLK fails with it;
//   CVN_SHIM_STOP_AFTER_LOCK=<name> a lock taken on a file of that name stops
//                                   the process (SIGSTOP): a game that holds
//                                   its lock and runs on, for as long as the
//                                   test needs.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using FlockCall = int (*)(int, int);
using FcntlCall = int (*)(int, int, ...);

int ErrorFrom(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? std::atoi(value) : 0;
}

void StopWhenNamed(int fd)
{
    const char* name = std::getenv("CVN_SHIM_STOP_AFTER_LOCK");
    if (name == nullptr) {
        return;
    }
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof(path) - 1);
    const char* slash = length > 0 ? std::strrchr(path, '/') : nullptr;
    if (slash != nullptr && std::strcmp(slash + 1, name) == 0) {
        ::raise(SIGSTOP);
    }
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    static const auto real = reinterpret_cast<FlockCall>(::dlsym(RTLD_NEXT, "flock"));
    if (const int error = ErrorFrom("CVN_SHIM_FLOCK_ERROR"); error != 0) {
        errno = error;
        return -1;
    }
    const int result = real(fd, operation);
    if (result == 0) {
        StopWhenNamed(fd);
    }
    return result;
}

// Every fcntl command takes an int or a pointer, which a pointer's slot holds.
extern "C" int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    static const auto real = reinterpret_cast<FcntlCall>(::dlsym(RTLD_NEXT, "fcntl"));
    if (command == F_OFD_SETLK) {
        if (const int error = ErrorFrom("CVN_SHIM_OFD_ERROR"); error != 0) {
            errno = error;
            return -1;
        }
    }
    const int result = real(fd, command, argument);
    if (result == 0 && command == F_OFD_SETLK) {
        StopWhenNamed(fd);
    }
    return result;
}

// The same call under its large-file name.
extern "C" int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));
