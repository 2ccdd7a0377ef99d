/*
 * Swaps spdlog's default logger for one writing into stream_ and puts the saved logger back on
 * destruction.
 */
#include "LogCapture.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace cvn::test {

LogCapture::LogCapture() : previous_(spdlog::default_logger())
{
    // The thread-safe sink lets other threads log into stream_ as well.
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    auto logger = std::make_shared<spdlog::logger>("default", sink);
    logger->set_pattern("[%L] %v");
    logger->set_level(spdlog::level::trace);
    spdlog::drop("default");
    spdlog::set_default_logger(logger);
}

LogCapture::~LogCapture()
{
    spdlog::drop("default");
    spdlog::set_default_logger(previous_);
}

} // namespace cvn::test
