#pragma once
// Puts counting stand-ins in place of the program's file calls for one test
// (one at a time): reads and flushes are counted and can be made to fail, a
// hook sees each flush before it happens, and the free space can be set. A
// file can be made one the player cannot open, locks can be refused as a file
// system without them refuses them, and a hook sees each lock before it is
// taken.

#include "core/FileCalls.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace cvn::test {

class FileCallFaults
{
public:
    FileCallFaults();
    ~FileCallFaults();
    FileCallFaults(const FileCallFaults&) = delete;
    FileCallFaults& operator=(const FileCallFaults&) = delete;

    // Calls made since the last Reset (or since this object was made).
    [[nodiscard]] int Reads() const;
    [[nodiscard]] int Flushes() const;
    void Reset();

    // The read with this number (1 for the next) fails with `error`.
    void FailRead(int number, int error);
    // Every flush fails with `error`.
    void FailFlushes(int error);
    // The flush with this number (1 for the next) fails with `error`.
    void FailFlush(int number, int error);
    // Runs before each flush with the file or folder being flushed.
    void OnFlush(std::function<void(const std::filesystem::path&)> hook);
    // Every file system reports this much free space in blocks of `blockBytes`.
    void SetFreeSpace(std::uint64_t bytes, std::uint64_t blockBytes);

    // The file now at `path` is another owner's 0600 one: opening it fails
    // with EACCES, whatever the tests run as. A file made there later opens.
    void RefuseOpening(const std::filesystem::path& path);
    // flock fails with `flockError`, and the open-file-description lock of
    // fcntl with `ofdError`; 0 leaves the call to the system.
    void FailLocks(int flockError, int ofdError);
    // Runs before each flock with the file being locked.
    void OnLock(std::function<void(const std::filesystem::path&)> hook);

private:
    FileCalls replaced_;
};

// The path an open descriptor names, as the system gives it.
[[nodiscard]] std::filesystem::path DescriptorPath(int fd);

} // namespace cvn::test
