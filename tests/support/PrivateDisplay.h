#pragma once
// An X display of one test's own (Xvfb), which the test can end while a
// program still shows windows on it, as a session that closes would.

#include <string>

namespace cvn::test {

class PrivateDisplay
{
public:
    // Starts Xvfb on a free display number and waits until it takes
    // connections.
    PrivateDisplay();
    // Ends the display if it still runs.
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    [[nodiscard]] bool Running() const { return pid_ > 0; }
    // Why it did not start, when it did not.
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    // The value for DISPLAY, such as ":5".
    [[nodiscard]] const std::string& Name() const { return name_; }
    // Ends the server and waits for it: every connection to it is closed.
    // Close this process's own connections first, or Xlib ends it.
    void End();

private:
    int pid_ = -1;
    std::string name_;
    std::string failure_;
};

} // namespace cvn::test
