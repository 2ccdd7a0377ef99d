// The first-run setup of the corvane program, answered unattended.
#include "fixtures/DriveFixtures.h"
#include "fixtures/SampleAudioSet.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveFixturePath;
using test::ProcessOptions;
using test::ProcessResult;

// Each test gets its own temporary home, passed as XDG_DATA_HOME, so the program finds no user
// folder there and starts with the first-run setup.
class SetupProcess : public testing::Test
{
protected:
    // Runs corvane as a child process, answered through its environment. boxAnswers lists the
    // message-box answers in order, separated by commas (as in "5,4,1"). fileAnswers holds one
    // file-dialog answer per line, each ended by "\n". The child is given 60 seconds.
    ProcessResult Run(const std::string& boxAnswers, const std::string& fileAnswers)
    {
        ProcessOptions options;
        options.env["XDG_DATA_HOME"] = home.path().string();
        options.env["CORVANE_DIALOG_ANSWER"] = boxAnswers;
        options.env["CORVANE_FILE_DIALOG_ANSWERS"] = fileAnswers;
        options.timeout = std::chrono::seconds(60);
        return RunProcess(test::CorvaneProgram(), options);
    }

    // The trailing separator stays in the returned path, so the configuration check below expects
    // the data path with it.
    fs::path Data() const { return home / "Corvane/Data/"; }
    std::string Log() const { return test::ReadFile(home / "Corvane/Logs/corvane.log"); }

    test::TempDir home;
};

TEST_F(SetupProcess, FirstStartInstallsTheGameFiles)
{
    // The audio ROMs are checked by size while the chips' checksums are unknown;
    // one is chosen under an upper-case name and installed under the lower-case one.
    fs::path romFolder = home / "roms";
    fixtures::WriteSampleAudioRoms(romFolder);
    // The third chosen ROM now has an upper-case name, yet it must still be installed as
    // audio.u53.
    fs::rename(romFolder / "audio.u53", romFolder / "AUDIO.U53");
    const char* const chosenNames[] = {"audio.u62", "audio.u61", "AUDIO.U53", "audio.u49"};
    std::string roms;
    std::vector<std::string> chipBytes;
    for (const char* name : chosenNames) {
        chipBytes.push_back(test::ReadFile(romFolder / name));
        // The four ROMs are one file-dialog answer, joined by "|". They come in the order u62,
        // u61, u53, u49, the same order the dialog title names.
        roms += (roms.empty() ? "" : "|") + (romFolder / name).string();
    }
    // The CHD image of the earlier drive is used when the CHD fixtures are available; otherwise
    // the raw image is used.
    fs::path earlier = DriveFixturePath(fixtures::HaveChdFixtures() ? "install-earlier.chd"
                                                                    : "install-earlier.img");
    // Intro: Continue; the earlier drive: Yes; the last box: Cancel, so the
    // program ends once the setup is complete.
    ProcessResult r = Run("5,4,1", DriveFixturePath("install-main.img").string() + "\n" + roms +
                                       "\n" + earlier.string() + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("[file dialog] Audio ROM (u62,u61,u53,u49): "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[dialog] Corvane Setup: Setup is complete. The game can now start."),
              std::string::npos)
        << r.err;

    // Only regular files count: 307 from the two drives plus the 4 audio ROMs.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Data())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 307u + 4u);
    // One file from each drive (written as its whole blocks, so with the
    // last one's padding).
    for (const char* path : {"CARS/DRONES/DRONE8/textures.rom", "DRONETEST/temp0.rom"}) {
        EXPECT_TRUE(test::ReadFile(Data() / path)
                        .starts_with(fixtures::InstallFileContents(
                            path, fixtures::kInstallFixtureFileBytes)))
            << path;
    }
    const char* const installedNames[] = {"audio.u62", "audio.u61", "audio.u53", "audio.u49"};
    // chipBytes was filled in the order of chosenNames, so index chip pairs each installed
    // lower-case file with the bytes chosen for it, the renamed ROM included.
    for (size_t chip = 0; chip < std::size(installedNames); ++chip) {
        EXPECT_TRUE(test::ReadFile(Data() / installedNames[chip]) == chipBytes[chip])
            << installedNames[chip];
    }

    std::string config = test::ReadFile(home / "Corvane/corvane.toml");
    EXPECT_NE(config.find("setup_complete = true"), std::string::npos) << config;
    EXPECT_NE(config.find("path = \"" + Data().string() + "\""), std::string::npos) << config;
}

TEST_F(SetupProcess, RunningOutOfFileAnswersEndsWithExitCode1)
{
    // Continue on the intro and no file answers at all, so the first file dialog has nothing to
    // return and fails.
    ProcessResult r = Run("5", "");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("[dialog] Corvane Error: An unrecoverable error occurred while "
                         "attempting to open a file dialog:\n\nNo answer is left in "
                         "CORVANE_FILE_DIALOG_ANSWERS for the file dialog"),
              std::string::npos)
        << r.err;
    std::string log = Log();
    // The failure is also written to the log as an error line.
    EXPECT_NE(log.find("[E] [t "), std::string::npos);
    EXPECT_NE(log.find("NFD Error: No answer is left"), std::string::npos) << log;
    std::string config = test::ReadFile(home / "Corvane/corvane.toml");
    // The configuration is still written, with the setup marked incomplete.
    EXPECT_NE(config.find("setup_complete = false"), std::string::npos) << config;
}

} // namespace
} // namespace cvn
