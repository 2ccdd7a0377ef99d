#pragma once
// Waiting on what another thread does: poll until it can be seen, never sleep
// a fixed time and assume it happened. The bound only ends a run whose
// threads never get there; a busy machine may take long.

#include <chrono>
#include <thread>

namespace cvn::test {

inline constexpr std::chrono::milliseconds kPatience{30'000};
inline constexpr std::chrono::milliseconds kPollPeriod{5};

// True once done() holds; false when patience ran out first.
template <typename Condition>
[[nodiscard]] bool PollUntil(Condition done, std::chrono::milliseconds patience = kPatience,
                             std::chrono::milliseconds period = kPollPeriod)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(period);
    }
    return true;
}

} // namespace cvn::test
