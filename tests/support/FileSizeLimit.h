#pragma once
// Makes writes past a size fail in this process, as on a full disk: the
// system's file size limit with its signal ignored, so a write beyond it
// fails with "File too large". Works for root too, unlike permissions.

#include <cstdint>
#include <sys/resource.h>

namespace cvn::test {

class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace cvn::test
