#pragma once
// Captures what the program logs during a test: installs a synchronous
// "default" logger writing "[L] message" lines to memory, and restores the
// previous default logger when it goes.

#include <memory>
#include <sstream>
#include <string>

namespace spdlog {
class logger;
}

namespace cvn::test {

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return stream_.str(); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    void Clear() { stream_.str({}); }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> previous_;
};

} // namespace cvn::test
