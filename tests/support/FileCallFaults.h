#pragma once
// Puts counting stand-ins in place of the program's file calls for one test
// (one at a time): reads and flushes are counted and can be made to fail, a
// hook sees each flush before it happens, and the free space can be set.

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
    // Runs before each flush with the file or folder being flushed.
    void OnFlush(std::function<void(const std::filesystem::path&)> hook);
    // Every file system reports this much free space in blocks of `blockBytes`.
    void SetFreeSpace(std::uint64_t bytes, std::uint64_t blockBytes);

private:
    FileCalls replaced_;
};

// The path an open descriptor names, as the system gives it.
[[nodiscard]] std::filesystem::path DescriptorPath(int fd);

} // namespace cvn::test
