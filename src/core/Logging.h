#pragma once
// The program's one logger, "default": asynchronous, one worker thread, writing
// to the console and to Logs/corvane.log. Older logs keep their time stamp in
// their name; the five newest stay.

#include <filesystem>

namespace cvn {

inline constexpr const char* kLoggerName = "default";
inline constexpr const char* kLogPattern = "[%H:%M:%S.%e] %^[%L]%$ [t %t] %v";

// Builds and installs the logger, then writes the diagnostic lines.
void InitLogging();

// Rotates the logs folder and returns the path of the new current log; empty
// when the logs folder is not a directory (console logging only).
std::filesystem::path PrepareLogFilePath();

// The same rotation on a given folder.
std::filesystem::path PrepareLogFilePath(const std::filesystem::path& folder);

// Flushes queued lines and releases the logger and its worker.
void ShutdownLogging();

} // namespace cvn
