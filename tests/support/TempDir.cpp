/*
 * Creates a uniquely named folder under the system temp directory with mkdtemp and removes it with
 * its contents on destruction, sets an environment variable for a scope, and reads and writes
 * whole files in binary mode. MakeSocketName leaves a Unix socket's name on disk by binding a
 * socket there and closing it.
 */
#include "TempDir.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cvn::test {

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in place, so the string then holds the created path.
    std::string pattern = (std::filesystem::temp_directory_path() / "cvn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Adding owner permissions before increment descends lets the walk enter folders left
        // without read or search access and lets remove_all delete what is inside them.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
    // old_ stays empty when the variable was unset, so the destructor unsets it again.
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv()
{
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream out;
    // Copying the whole rdbuf keeps every byte, NULs included.
    out << in.rdbuf();
    return out.str();
}

std::map<std::string, std::string> ReadFolderFiles(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    // Without an error_code this throws on a folder it cannot read.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Keys use "/" relative to root, so root/a/b.txt becomes "a/b.txt".
            files.emplace(entry.path().lexically_relative(root).generic_string(),
                          ReadFile(entry.path()));
        }
    }
    return files;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state covers both a failed open and a failed write.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void MakeSocketName(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path as long as the field is refused.
    if (path.string().size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("too long for a socket: " + path.string());
    }
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    // Binding creates the socket file, which stays after close; bind fails when the name already
    // exists.
    if (!bound) {
        throw std::runtime_error("cannot bind a socket to " + path.string());
    }
}

} // namespace cvn::test
