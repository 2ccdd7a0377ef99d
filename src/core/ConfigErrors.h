#pragma once
// The configuration's exceptions. A config_parse_error is a word outside the
// fixed set of a key; handlers of config_error or std::exception catch it too.

#include <exception>
#include <string>

namespace cvn {

inline constexpr const char* kInvalidConfigValue = "Invalid configuration value provided";

struct config_error : std::exception
{
    explicit config_error(const char* text) : message(text) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

struct config_parse_error : config_error
{
    using config_error::config_error;
};

} // namespace cvn
