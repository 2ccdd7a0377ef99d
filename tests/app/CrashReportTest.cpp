/*
 * Checks that ReportFatalException writes "Exception: " plus the message to the logger registered
 * under kLoggerName, or to standard error when none is registered. In both cases it shows exactly
 * one message box through the fake dialog backend.
 */
#include "app/Startup.h"
#include "core/Logging.h"

#include "support/FakeDialogBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace cvn {
namespace {

TEST(CrashReport, LogsTheExceptionAndShowsTheCrashBox)
{
    std::ostringstream captured;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
    auto logger = std::make_shared<spdlog::logger>(kLoggerName, sink);
    // The pattern keeps only the level letter and the message, so the captured text can be
    // compared exactly, with no time stamp.
    logger->set_pattern("[%L] %v");
    spdlog::register_logger(logger);

    test::FakeDialogBackend backend;
    ReportFatalException("Failed to load vulkan library!");
    // The logger is dropped before the checks, so the registry does not keep this test's sink for
    // later tests.
    spdlog::drop(kLoggerName);

    EXPECT_EQ(captured.str(), "[E] Exception: Failed to load vulkan library!\n");
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0].flags, static_cast<uint32_t>(SDL_MESSAGEBOX_ERROR));
    EXPECT_EQ(backend.shown[0].title, "Corvane Crash");
    EXPECT_EQ(backend.shown[0].text, "An error has occurred and the program must end.\n\n"
                                     "Exception: Failed to load vulkan library!");
}

TEST(CrashReport, WithoutLoggerTheTextGoesToStandardError)
{
    // Dropping first guarantees that no logger of that name is registered, whatever ran before.
    spdlog::drop(kLoggerName);
    test::FakeDialogBackend backend;
    testing::internal::CaptureStderr();
    ReportFatalException("boom");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exception: boom\n");
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0].title, "Corvane Crash");
}

} // namespace
} // namespace cvn
