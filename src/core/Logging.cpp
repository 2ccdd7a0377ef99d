#include "core/Logging.h"

#include "core/SystemInformation.h"
#include "core/UserFolders.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/async.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLogQueueSize = 8192;
constexpr size_t kLogThreads = 1;
constexpr size_t kLogsKept = 5;
// A crash or a kill must not take the last lines with it: warnings and errors
// are written at once, everything else within this interval.
constexpr spdlog::level::level_enum kFlushAtOnceLevel = spdlog::level::warn;
constexpr std::chrono::seconds kFlushInterval{1};
constexpr const char* kLogStem = "corvane";
constexpr const char* kLogExtension = ".log";

struct OlderLog
{
    fs::path path;
    fs::file_time_type written;
};

std::string TimeStampedLogName(fs::file_time_type written)
{
    auto seconds =
        std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
    std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return fmt::format("{0}-{1:%Y%m%d}-{1:%H%M}{1:%S}{2}", kLogStem, utc, kLogExtension);
}

bool IsLogName(const std::string& name)
{
    return name.starts_with(kLogStem) && name.ends_with(kLogExtension);
}

} // namespace

fs::path PrepareLogFilePath(const fs::path& folder)
{
    if (!fs::is_directory(fs::status(folder))) {
        return {};
    }
    fs::path current = folder / kLogStem;
    current.replace_extension(kLogExtension);
    if (!fs::exists(current)) {
        return current;
    }

    // Older logs by age, oldest first; the current log is never a candidate for
    // deletion, it is about to become the newest older log.
    std::vector<OlderLog> older;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory() || entry.path().filename() == current.filename()) {
            continue;
        }
        if (IsLogName(entry.path().filename().string())) {
            older.push_back({entry.path(), entry.last_write_time()});
        }
    }
    std::stable_sort(older.begin(), older.end(),
                     [](const OlderLog& a, const OlderLog& b) { return a.written < b.written; });
    const size_t keepOlder = kLogsKept - 1;
    for (size_t i = 0; i + keepOlder < older.size(); ++i) {
        fs::remove(older[i].path);
    }

    fs::rename(current, folder / TimeStampedLogName(fs::last_write_time(current)));
    return current;
}

fs::path PrepareLogFilePath()
{
    return PrepareLogFilePath(GetLogsFolder());
}

void InitLogging()
{
    spdlog::init_thread_pool(kLogQueueSize, kLogThreads);

    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    console->set_level(spdlog::level::trace);
    sinks.push_back(console);

    fs::path path = PrepareLogFilePath();
    if (!path.empty()) {
        auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), true);
        file->set_level(spdlog::level::trace);
        sinks.push_back(file);
    }

    auto logger = std::make_shared<spdlog::async_logger>(
        kLoggerName, sinks.begin(), sinks.end(), spdlog::thread_pool(),
        spdlog::async_overflow_policy::overrun_oldest);
    logger->set_level(spdlog::level::trace);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        kLogPattern, spdlog::pattern_time_type::local, "\n"));
    logger->flush_on(kFlushAtOnceLevel);
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::trace);
    spdlog::flush_every(kFlushInterval);

    LogDiagnosticInformation();
    logger->flush();
}

void ShutdownLogging()
{
    // The logger and its sinks outlive the writer thread: shutdown ends the
    // thread pool (writing what is queued, then joining), and only then does
    // the last reference go. Otherwise the sinks could be freed on this thread
    // while the writer's own reference drops in the uninstrumented library,
    // an ordering no one can check.
    std::shared_ptr<spdlog::logger> logger = spdlog::default_logger();
    spdlog::shutdown();
    logger.reset();
}

} // namespace cvn
