// The setup wizard on answered boxes and scripted file dialogs.
#include "setup/SetupWizard.h"

#include "core/DamagedFileCopy.h"
#include "core/UserFolders.h"
#include "fixtures/DriveFixtures.h"
#include "fixtures/DriveImageWriter.h"
#include "support/FakeDialogBackend.h"
#include "support/FakeFileDialogBackend.h"
#include "support/FileCallFaults.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using fixtures::DriveFixturePath;
using test::FileDialogAnswer;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

// Button ids the wizard's boxes use, as the intro test checks for Cancel and Continue; answers to
// FakeDialogBackend are given as these ids, one per box shown, in order.
constexpr int kCancel = 1;
constexpr int kNo = 2;
constexpr int kYes = 4;
constexpr int kContinue = 5;
constexpr int kSkip = 6;
constexpr int kRetry = 7;

// Every box except the unrecoverable-error box carries this flag, so buttons appear in the order
// listed.
constexpr uint32_t kLeftToRight = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;

// Pieces of the ROM error text, joined into whole prompts by
// AudioRomsAcrossAttemptsKeepTheFirstAccepted.
const std::string kUnknownRom =
    "Unable to determine the specific audio ROM file provided. Please have the file extension "
    "match the associated chip's label.";
const std::string kRomsQuestion =
    "\n\nAny valid files do not need to be reselected. Would you like to specify additional "
    "files?";
const std::string kAllRomsMissing =
    "There are 4 Audio ROMs remaining: audio.u62, audio.u61, audio.u53, audio.u49";

// A dialog answer listing the given paths as strings; the other fields keep their defaults.
FileDialogAnswer Chosen(std::vector<fs::path> paths)
{
    FileDialogAnswer answer;
    for (const fs::path& path : paths) {
        answer.paths.push_back(path.string());
    }
    return answer;
}

// A dialog the user closed without choosing: no paths.
FileDialogAnswer Cancelled()
{
    return {FileDialogResult::Cancel, {}, false};
}

// Button texts in the order the box lists them, for comparing whole button rows at once.
std::vector<std::string> ButtonTexts(const test::ShownDialog& box)
{
    std::vector<std::string> texts;
    for (const DialogButton& button : box.buttons) {
        texts.push_back(button.text);
    }
    return texts;
}

// Each test gets a fresh temporary home with XDG_DATA_HOME pointing into it, scripted message
// boxes and file dialogs, and a captured log, so the wizard's data folder, config file and
// messages all stay inside the test.
class SetupWizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // User folders are reset before Config is built so that paths come from this test's
        // XDG_DATA_HOME, and again in TearDown so no later test sees them.
        ResetUserFolders();
        config = std::make_unique<Config>(home / "corvane.toml");
    }

    void TearDown() override { ResetUserFolders(); }

    // The data folder the wizard extracts into, with a trailing slash as it appears in the
    // wizard's messages.
    fs::path Data() const { return home.path() / "Corvane/Data/"; }

    // A file of the audio ROMs' size.
    fs::path Rom(const std::string& name, char fill = 'r', uint64_t bytes = kAudioRomBytes)
    {
        // Files are written under home/chosen, away from the data folder; the fill byte lets a
        // copy be traced back to its source, and a wrong byte count makes a ROM of the wrong size.
        fs::path path = home / "chosen" / name;
        WriteFile(path, std::string(bytes, fill));
        return path;
    }

    FileDialogAnswer AllRoms()
    {
        // AUDIO.U53 is upper-case; ExpectData later reads it back as Data()/audio.u53, so the copy
        // takes the lower-case name.
        return Chosen({Rom("audio.u62", '2'), Rom("audio.u61", '1'), Rom("AUDIO.U53", '3'),
                       Rom("audio.u49", '4')});
    }

    static FileDialogAnswer MainDrive() { return Chosen({DriveFixturePath("install-main.img")}); }

    // The wizard lives only for this call, so Failed() is read here before it is destroyed.
    bool Run()
    {
        SetupWizard wizard(config);
        bool done = wizard.Run();
        failed = wizard.Failed();
        return done;
    }

    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const test::ShownDialog& box : boxes.shown) {
            titles.push_back(box.title);
        }
        return titles;
    }

    // The first box with this title; throwing instead of returning nothing makes a missing box
    // fail the test with its title named.
    const test::ShownDialog& Box(const std::string& title) const
    {
        for (const test::ShownDialog& box : boxes.shown) {
            if (box.title == title) {
                return box;
            }
        }
        throw std::runtime_error("no box titled " + title);
    }

    void ExpectCancelledAt(int step)
    {
        // Each cancellation logs its step number; a cancel is never a failure, so failed must stay
        // false.
        EXPECT_TRUE(log.Contains(fmt::format("[I] User cancelled setup at step {}. Error message "
                                             "content: ",
                                             step)))
            << log.Text();
        EXPECT_FALSE(failed);
    }

    // The data folder holds exactly these files.
    void ExpectData(size_t files, bool roms)
    {
        size_t found = 0;
        // Counts every regular file under the data folder, recursively, so stray or missing files
        // in subfolders change the total.
        for (const auto& entry : fs::recursive_directory_iterator(Data())) {
            found += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(found, files + (roms ? 4 : 0));
        if (roms) {
            // Fill '2' comes from audio.u62 and '3' from AUDIO.U53 in AllRoms, proving each ROM
            // landed under the right name.
            EXPECT_EQ(ReadFile(Data() / "audio.u62"), std::string(kAudioRomBytes, '2'));
            EXPECT_EQ(ReadFile(Data() / "audio.u53"), std::string(kAudioRomBytes, '3'));
        }
    }

    TempDir home;
    // Declared after home because it reads home's path during construction; in reverse order it is
    // restored before the folder is removed.
    ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    test::FakeDialogBackend boxes;
    test::FakeFileDialogBackend files;
    test::LogCapture log;
    // Held by unique_ptr because SetupWizard takes the pointer itself and one case replaces it
    // with a Config loaded from a damaged file.
    std::unique_ptr<Config> config;
    bool failed = false;
};

TEST_F(SetupWizardTest, CancelInTheIntroEndsAtStep1)
{
    // One answer: Cancel on the intro, so no file dialog opens.
    boxes.answers = {kCancel};
    EXPECT_FALSE(Run());
    ExpectCancelledAt(1);
    EXPECT_TRUE(log.Contains("Error message content: <empty>"));
    EXPECT_TRUE(files.calls.empty());
    // The file dialog backend is still shut down once, even though it never showed a dialog.
    EXPECT_EQ(files.quits, 1);

    ASSERT_EQ(boxes.shown.size(), 1u);
    const test::ShownDialog& intro = boxes.shown[0];
    EXPECT_EQ(intro.flags, kLeftToRight);
    EXPECT_EQ(intro.title, "Corvane Setup");
    EXPECT_EQ(intro.text,
              "To play Corvane, Tidewater Dash: The Keep assets are required. This includes the "
              "following files:\n\nA copy of Tidewater Dash: The Keep arcade hard drive "
              "(\"tidekeep\" CHD or raw binary copy)\nAll four Audio ROMs as files: "
              "\"audio.u62\", \"audio.u61\", \"audio.u53\", \"audio.u49\"\n\nOptionally, a copy "
              "of the original Tidewater Dash hard drive (\"tidash\") adds the white color "
              "option to the original 8 cars.\n\nOnce their locations have been specified, the "
              "necessary files will be extracted or copied to the following folder:\n\n" +
                  Data().string() +
                  "\n\nIf these are all available, click continue to begin specifying their "
                  "locations or cancel to quit the setup process.");
    ASSERT_EQ(intro.buttons.size(), 2u);
    EXPECT_EQ(intro.buttons[0].text, "Cancel");
    EXPECT_EQ(intro.buttons[0].id, kCancel);
    // With SDL's button flags, Cancel is the Escape-key default (2) and Continue the Return-key
    // default (1).
    EXPECT_EQ(intro.buttons[0].flags, 2u);
    EXPECT_EQ(intro.buttons[1].text, "Continue");
    EXPECT_EQ(intro.buttons[1].id, kContinue);
    EXPECT_EQ(intro.buttons[1].flags, 1u);
    // Nothing is created on disk before the intro is answered.
    EXPECT_FALSE(fs::exists(Data()));
}

TEST_F(SetupWizardTest, CancelledDialogAsksToConfirmAndRetryOpensItAgain)
{
    // Continue the intro, Retry on the first confirm box (reopening the dialog), then Cancel on
    // the second confirm box.
    boxes.answers = {kContinue, kRetry, kCancel};
    files.answers = {Cancelled(), Cancelled()};
    EXPECT_FALSE(Run());
    ExpectCancelledAt(2);
    ASSERT_EQ(files.calls.size(), 2u);
    for (const test::FileDialogCall& call : files.calls) {
        EXPECT_FALSE(call.multiple);
        ASSERT_EQ(call.filters.size(), 2u);
        EXPECT_EQ(call.filters[0].name, "tidekeep CHD");
        EXPECT_EQ(call.filters[0].extensions, "chd");
        EXPECT_EQ(call.filters[1].name, "tidekeep Raw HD");
        EXPECT_EQ(call.filters[1].extensions, "raw,bin");
    }
    ASSERT_EQ(boxes.shown.size(), 3u);
    // Index 1 is the confirm box after the first cancelled dialog; index 2 is its twin after the
    // second.
    const test::ShownDialog& confirm = boxes.shown[1];
    EXPECT_EQ(confirm.flags, SDL_MESSAGEBOX_WARNING | kLeftToRight);
    EXPECT_EQ(confirm.title, "Corvane Setup");
    EXPECT_EQ(confirm.text, "Are you sure you want to cancel the setup process?");
    EXPECT_EQ(ButtonTexts(confirm), (std::vector<std::string>{"Retry", "Cancel"}));
}

TEST_F(SetupWizardTest, CompletesWithAndWithoutTheEarlierDrive)
{
    struct Case
    {
        const char* earlier; // nullptr: answered No
        size_t files;
    };
    // The earlier drive adds 16 files to the 291 the main drive gives; the CHD case runs only when
    // chdman built the CHD fixtures.
    std::vector<Case> cases = {{nullptr, 291}, {"install-earlier.img", 307}};
    if (fixtures::HaveChdFixtures()) {
        cases.push_back({"install-earlier.chd", 307});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlier != nullptr ? c.earlier : "no earlier drive");
        // Each case starts from an empty data folder, no recorded boxes or dialogs, and
        // setup_complete cleared, so the checks below see only this run.
        fs::remove_all(Data());
        boxes.shown.clear();
        files.calls.clear();
        config->setup_complete = false;
        files.answers = {MainDrive(), AllRoms()};
        if (c.earlier != nullptr) {
            // Box answers: Continue on the intro, Yes or No to the earlier-drive question,
            // Continue on the closing box. File answers: main drive, ROMs, then the earlier drive
            // when Yes.
            boxes.answers = {kContinue, kYes, kContinue};
            files.answers.push_back(Chosen({DriveFixturePath(c.earlier)}));
        } else {
            boxes.answers = {kContinue, kNo, kContinue};
        }
        ASSERT_TRUE(Run()) << log.Text();
        EXPECT_FALSE(failed);
        ExpectData(c.files, true);
        EXPECT_EQ(Titles(), (std::vector<std::string>(3, "Corvane Setup")));
        const test::ShownDialog& question = boxes.shown[1];
        EXPECT_EQ(question.flags, SDL_MESSAGEBOX_INFORMATION | kLeftToRight);
        EXPECT_EQ(question.text, "Do you possess a copy of the original Tidewater Dash as a CHD "
                                 "or raw binary copy?\n\nThis is an optional item and is not "
                                 "required.");
        EXPECT_EQ(ButtonTexts(question), (std::vector<std::string>{"No", "Yes"}));
        EXPECT_EQ(boxes.shown[2].text, "Setup is complete. The game can now start.");
        EXPECT_EQ(ButtonTexts(boxes.shown[2]), (std::vector<std::string>{"Cancel", "Continue"}));

        // Call 0 is the main drive, call 1 the ROMs (a multiple-file dialog), and call 2 the
        // earlier drive when asked for.
        ASSERT_EQ(files.calls.size(), c.earlier != nullptr ? 3u : 2u);
        EXPECT_TRUE(files.calls[1].multiple);
        ASSERT_EQ(files.calls[1].filters.size(), 1u);
        EXPECT_EQ(files.calls[1].filters[0].name, "Audio ROM");
        EXPECT_EQ(files.calls[1].filters[0].extensions, "u62,u61,u53,u49");
        if (c.earlier != nullptr) {
            EXPECT_EQ(files.calls[2].filters[0].name, "tidash CHD");
            EXPECT_EQ(files.calls[2].filters[1].name, "tidash Raw HD");
            EXPECT_EQ(files.calls[2].filters[1].extensions, "raw,bin");
        }

        EXPECT_EQ(config->assets_path, Data());
        EXPECT_TRUE(config->setup_complete);
        // Reloading from disk shows the settings were saved, not only set in memory.
        Config saved(home / "corvane.toml");
        EXPECT_EQ(saved.assets_path, Data());
        EXPECT_TRUE(saved.setup_complete);
    }
}

// Files whose extents on the drive hold less than their size are named in
// the closing box, five at most, and all in one warning of the log: a short
// file fails only when the game loads it, far from the setup.
TEST_F(SetupWizardTest, ClosingBoxNamesTheFilesExtractedShort)
{
    // Seven files, so the second case goes past the five the closing box names and ends with "and
    // 2 more".
    const std::vector<std::string> cut = {"STATIC/objects.rom",        "HUD/textures.rom",
                                          "TRACKS/TRACK1/dpath.rom",   "TRACKS/MIRROR1/dpath.rom",
                                          "TRACKS/TRACK2/roaddat.rom", "CARS/CAR1/COL1/objects.rom",
                                          "DRONETEST/temp0.rom"};
    // A claimed size larger than the fixture's content for these files, so their extents hold less
    // than their headers say.
    const uint32_t claimedBytes = 384000;
    const struct
    {
        size_t count;
        std::string notice;
    } cases[] = {
        {1, "\n\n1 file on the drive holds less data than its size says. It was extracted short, "
            "and the game may fail to load it:\n\nSTATIC/objects.rom"},
        {7, "\n\n7 files on the drive hold less data than their size says. They were extracted "
            "short, and the game may fail to load them:\n\nSTATIC/objects.rom\nHUD/textures.rom"
            "\nTRACKS/TRACK1/dpath.rom\nTRACKS/MIRROR1/dpath.rom\nTRACKS/TRACK2/roaddat.rom\nand "
            "2 more (the log lists them all)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        fixtures::DriveImageWriter writer;
        fixtures::AddInstallFiles(writer, fixtures::MainDriveInstallPaths(),
                                  fixtures::kInstallFixtureFileBytes);
        for (size_t i = 0; i < c.count; ++i) {
            // Only the claimed size in each header changes; the extents stay, so each file
            // extracts with fewer bytes than claimed.
            writer.Header(writer.EntryOf(cut[i])).size = claimedBytes;
        }
        const fs::path drive = home / "chosen" / "short.img";
        WriteFile(drive, writer.Build());
        fs::remove_all(Data());
        boxes.shown.clear();
        log.Clear();
        config->setup_complete = false;
        boxes.answers = {kContinue, kNo, kContinue};
        files.answers = {Chosen({drive}), AllRoms()};
        ASSERT_TRUE(Run()) << log.Text();

        EXPECT_EQ(boxes.shown.back().text, "Setup is complete. The game can now start." + c.notice);
        const std::string warning =
            fmt::format("[W] Files extracted short, their extents on the drive holding less "
                        "than their size ({}): ",
                        c.count);
        EXPECT_TRUE(log.Contains(warning)) << log.Text();
        const std::string logged = log.Text();
        // The first and last "[W]" are at the same place: all short files share one warning line.
        EXPECT_EQ(logged.find("[W]"), logged.rfind("[W]")) << "one warning";
        for (size_t i = 0; i < c.count; ++i) {
            // Each short file is logged with its claimed size, including the two left out of the
            // box.
            EXPECT_TRUE(log.Contains(fmt::format("{} ({} bytes, ", cut[i], claimedBytes)))
                << cut[i] << "\n"
                << logged;
        }
        // Short files are still extracted, so the data folder holds the full 291 plus the ROMs.
        ExpectData(291, true);
    }
}

// A disk that would fill half-way through is found before anything is
// written: the box says how much is needed and how much is free.
TEST_F(SetupWizardTest, ADiskWithoutRoomIsRefusedBeforeAnythingIsWritten)
{
    test::FileCallFaults faults;
    // Free space faked at 4096 bytes, which the message reports as 4.0 KiB, far below what the 291
    // files need.
    faults.SetFreeSpace(4096, 4096);
    // The third answer cancels the error box that reports the missing room.
    boxes.answers = {kContinue, kNo, kCancel};
    files.answers = {MainDrive(), AllRoms()};
    EXPECT_FALSE(Run());
    const std::string text = Box("Corvane Setup Error").text;
    const std::string start = "There was an error while copying or extracting files to the "
                              "target directory:\n\nFailed to find room for the game's files in "
                              "user directory:\n\nThe game's files need ";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_NE(text.find(" MiB of free space in \"" + Data().string() + "\", and 4.0 KiB is free."),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(Data())) << "nothing written";
    EXPECT_FALSE(config->setup_complete);
}

// A drive moved away after it was checked is reported as the drive's fault,
// not as a disk without room, and nothing is written.
TEST_F(SetupWizardTest, ADriveMovedAfterItWasCheckedIsReportedUnderItsOwnHeading)
{
    const fs::path drive = home / "chosen" / "moved.img";
    fs::create_directories(drive.parent_path());
    fs::copy_file(DriveFixturePath("install-main.img"), drive);
    // Runs as each box is shown: the drive is removed while the earlier-drive question is up,
    // after the main drive passed its check and before extraction reopens it.
    boxes.onShow = [&](const test::ShownDialog& box) {
        if (box.text.starts_with("Do you possess")) {
            fs::remove(drive);
        }
    };
    boxes.answers = {kContinue, kNo, kCancel};
    files.answers = {Chosen({drive}), AllRoms()};
    EXPECT_FALSE(Run());
    const std::string text = Box("Corvane Setup Error").text;
    const std::string start = "There was an error while copying or extracting files to the "
                              "target directory:\n\nFailed to read a drive image that was "
                              "chosen earlier:\n\n" +
                              drive.string() + ": The file could not be opened again: ";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_FALSE(fs::exists(Data())) << "nothing written";
}

// When the settings cannot be saved the closing box says so: the next start
// runs the setup again. The files extracted short are in the log all the same.
TEST_F(SetupWizardTest, ClosingBoxSaysWhenTheSettingsWereNotSaved)
{
    // One short file, so the closing box gains the one-file notice after the settings notice.
    fixtures::DriveImageWriter writer;
    fixtures::AddInstallFiles(writer, fixtures::MainDriveInstallPaths(),
                              fixtures::kInstallFixtureFileBytes);
    writer.Header(writer.EntryOf("HUD/textures.rom")).size = 384000;
    const fs::path drive = home / "chosen" / "short.img";
    WriteFile(drive, writer.Build());
    const fs::path file = home / "corvane.toml";
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"a read-only file", [&] { fs::permissions(file, fs::perms::owner_read); },
         "Cannot replace \"" + file.string() + "\": Permission denied"},
        {"a damaged file kept in place",
         [&] {
             // A directory on every damaged-copy path leaves no place to move the damaged file
             // aside, so the Config built from it keeps it in place and cannot save.
             for (int copy = 0; copy < kMaxDamagedFileCopies; ++copy) {
                 fs::create_directories(DamagedFileCopyPath(file, copy));
             }
             WriteFile(file, "broken = = =");
             // The old Config is released before the new one reads the damaged file.
             config.reset();
             config = std::make_unique<Config>(file);
         },
         "the damaged configuration file could not be moved aside and is kept as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Whatever the file held before the run must be there unchanged afterwards.
        const std::string before = ReadFile(file);
        boxes.shown.clear();
        log.Clear();
        boxes.answers = {kContinue, kNo, kContinue};
        files.answers = {Chosen({drive}), AllRoms()};
        ASSERT_TRUE(Run()) << log.Text();
        EXPECT_TRUE(boxes.shown.back().text.starts_with(
            "Setup is complete. The game can now start.\n\nThe settings could not be saved (" +
            c.reason + "), so the next start will run the setup again.\n\n1 file on the drive"))
            << boxes.shown.back().text;
        EXPECT_EQ(ReadFile(file), before);
        const std::string logged = log.Text();
        // The short-file warning must come before the save error in the log, since extraction ends
        // before the settings are saved.
        const size_t warned = logged.find("[W] Files extracted short");
        const size_t failed = logged.find("[E]");
        ASSERT_NE(warned, std::string::npos) << logged;
        ASSERT_NE(failed, std::string::npos) << logged;
        EXPECT_LT(warned, failed) << "the short files are logged before the save";
        // Write permission is restored so the next case can rewrite the file and the temporary
        // folder can be removed.
        fs::permissions(file, fs::perms::owner_all);
    }
}

TEST_F(SetupWizardTest, AudioRomsAcrossAttemptsKeepTheFirstAccepted)
{
    // Continue the intro, Retry on each of three ROM error boxes, No to the earlier drive,
    // Continue on the closing box.
    boxes.answers = {kContinue, kRetry, kRetry, kRetry, kNo, kContinue};
    // Attempts: none chosen; two good ROMs with names that are not ROM names (x.u6 and y.u620 miss
    // an extension by one character); AUDIO.U53 plus a ROM one byte short; and audio.u49 with a
    // second u62 under another name.
    files.answers = {
        MainDrive(),
        Chosen({}),
        Chosen({Rom("audio.u62", '2'), Rom("audio.u61", '1'), Rom("audio.bin"), Rom("x.u6"),
                Rom("y.u620")}),
        Chosen({Rom("AUDIO.U53", '3'), Rom("short.u49", '4', kAudioRomBytes - 1)}),
        // A second audio.u62 does not replace the first.
        Chosen({Rom("other.U62", 'o'), Rom("audio.u49", '4')}),
    };
    ASSERT_TRUE(Run()) << log.Text();
    // Five dialogs: the main drive and four ROM attempts; the fourth attempt finishes the set, so
    // it shows no error box.
    EXPECT_EQ(files.calls.size(), 5u);

    std::vector<std::string> prompts;
    for (const test::ShownDialog& box : boxes.shown) {
        if (box.title == "Corvane Setup Error") {
            EXPECT_EQ(box.flags, SDL_MESSAGEBOX_ERROR | kLeftToRight);
            EXPECT_EQ(ButtonTexts(box), (std::vector<std::string>{"Cancel", "Retry"}));
            prompts.push_back(box.text);
        }
    }
    const std::string start = "There was an error while verifying the provided Audio ROMs:\n\n";
    EXPECT_EQ(prompts,
              (std::vector<std::string>{
                  start + kAllRomsMissing + kRomsQuestion,
                  start + "audio.bin: " + kUnknownRom + "\nx.u6: " + kUnknownRom +
                      "\ny.u620: " + kUnknownRom +
                      "\n\nThere are 2 Audio ROMs remaining: audio.u53, audio.u49" + kRomsQuestion,
                  start +
                      "short.u49: Audio ROM was the incorrect file size and therefore "
                      "could not be the correct file.\n\nThere is 1 Audio ROM "
                      "remaining: audio.u49" +
                      kRomsQuestion,
              }));
    // ExpectData reads audio.u62 back as fill '2', so the first accepted u62 was kept over
    // other.U62.
    ExpectData(291, true);
}

TEST_F(SetupWizardTest, BadMainDriveShowsBothSentencesAndMayEnd)
{
    boxes.answers = {kContinue, kCancel};
    // 4096 bytes of 'g' named x.chd: neither a CHD nor a drive with the file system, so both
    // sentences appear.
    files.answers = {Chosen({Rom("x.chd", 'g', 4096)})};
    EXPECT_FALSE(Run());
    // Cancel on the drive error box ends the setup at step 3.
    ExpectCancelledAt(3);
    const test::ShownDialog& prompt = Box("Corvane Setup Error");
    EXPECT_EQ(prompt.text, "There was an error while verifying the provided \"tidekeep\" drive "
                           "content:\n\nx.chd: File was not a valid CHD file. File did not have "
                           "the correct file system.\n\nWould you like to try a different file?");
    EXPECT_EQ(ButtonTexts(prompt), (std::vector<std::string>{"Cancel", "Retry"}));
}

TEST_F(SetupWizardTest, SkipAfterABadEarlierDriveExtractsWithoutIt)
{
    boxes.answers = {kContinue, kYes, kSkip, kContinue};
    // Yes to the earlier drive, then an all-zero 8192-byte tidash.bin, which has no file system;
    // Skip on its error box continues without it.
    files.answers = {MainDrive(), AllRoms(), Chosen({Rom("tidash.bin", '\0', 8192)})};
    ASSERT_TRUE(Run()) << log.Text();
    const test::ShownDialog& prompt = Box("Corvane Setup Error");
    EXPECT_EQ(prompt.text, "There was an error while verifying the provided \"tidash\" drive "
                           "content:\n\ntidash.bin: File did not have the correct file "
                           "system.\n\nWould you like to try a different file?");
    // Skip is offered here because the earlier drive is optional.
    EXPECT_EQ(ButtonTexts(prompt), (std::vector<std::string>{"Cancel", "Skip", "Retry"}));
    ExpectData(291, true);
    // CARS/DRONES is absent, so no files came from the earlier drive.
    EXPECT_FALSE(fs::exists(Data() / "CARS/DRONES"));
}

TEST_F(SetupWizardTest, RetryAfterAFailedExtractionRunsEveryGroupAgain)
{
    // A file where a folder must go stops the extraction.
    WriteFile(Data() / "DRONETEST", "in the way");
    // When the error box shows, the blocking file and two of the files already written are
    // removed, so the retry succeeds only if it writes both groups again.
    boxes.onShow = [&](const test::ShownDialog& box) {
        if (box.title == "Corvane Setup Error") {
            fs::remove(Data() / "DRONETEST");
            fs::remove(Data() / "audio.u62");
            fs::remove_all(Data() / "STATIC");
        }
    };
    boxes.answers = {kContinue, kNo, kRetry, kContinue};
    files.answers = {MainDrive(), AllRoms()};
    ASSERT_TRUE(Run()) << log.Text();
    const std::string text = Box("Corvane Setup Error").text;
    const std::string start = "There was an error while copying or extracting files to the "
                              "target directory:\n\nFailed to extract game assets and copy them "
                              "to target folder in user directory:\n\n";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_NE(text.find("DRONETEST"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n\nWould you like to retry the copy and extraction process? If "
                               "not, any files successfully copied will remain."))
        << text;
    // audio.u62 and STATIC were removed before Retry, so the full count shows the ROM copies and
    // the drive extraction both ran again.
    ExpectData(291, true);
}

TEST_F(SetupWizardTest, FolderThatCannotBeMadeStopsBeforeTheCopies)
{
    // A plain file at Corvane/Data stops the data folder from being made.
    WriteFile(home / "Corvane/Data", "a file where the data folder goes");
    boxes.answers = {kContinue, kNo, kCancel};
    files.answers = {MainDrive(), AllRoms()};
    EXPECT_FALSE(Run());
    // Cancel on that error box ends at step 10, before any file is copied.
    ExpectCancelledAt(10);
    const std::string text = Box("Corvane Setup Error").text;
    const std::string start = "There was an error while copying or extracting files to the "
                              "target directory:\n\nFailed to create target folder in user "
                              "directory:\n\n";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_FALSE(config->setup_complete);
}

TEST_F(SetupWizardTest, CancelInTheLastBoxLeavesTheSetupComplete)
{
    boxes.answers = {kContinue, kNo, kCancel};
    files.answers = {MainDrive(), AllRoms()};
    EXPECT_FALSE(Run());
    // Step 11 is the closing box; cancelling there comes after the settings are saved, so
    // setup_complete stays true.
    ExpectCancelledAt(11);
    Config saved(home / "corvane.toml");
    EXPECT_TRUE(saved.setup_complete);
    EXPECT_EQ(saved.assets_path, Data());
}

TEST_F(SetupWizardTest, RunAgainOnTheCopiedRoms)
{
    for (const char* name : {"audio.u62", "audio.u61", "audio.u53", "audio.u49"}) {
        // name[8] is the digit after "audio.u" plus one, so audio.u62 holds '2' and audio.u53
        // holds '3', as ExpectData expects.
        WriteFile(Data() / name, std::string(kAudioRomBytes, name[8]));
    }
    boxes.answers = {kContinue, kNo, kContinue};
    // Choosing the ROMs already in the data folder copies each file onto itself; ExpectData checks
    // their contents survive.
    files.answers = {MainDrive(), Chosen({Data() / "audio.u62", Data() / "audio.u61",
                                          Data() / "audio.u53", Data() / "audio.u49"})};
    ASSERT_TRUE(Run()) << log.Text();
    // Three plain boxes: no error box was shown.
    EXPECT_EQ(Titles(), (std::vector<std::string>(3, "Corvane Setup")));
    ExpectData(291, true);
}

TEST_F(SetupWizardTest, DialogErrorsEndTheSetupAsFailed)
{
    struct Case
    {
        const char* name;
        std::vector<int> boxes;
        std::vector<FileDialogAnswer> files;
    };
    // An error result from the dialog, and a ROM answer whose path set cannot be read, each end
    // the setup.
    FileDialogAnswer error{FileDialogResult::Error, {}, false};
    FileDialogAnswer broken = AllRoms();
    broken.brokenPathSet = true;
    const Case cases[] = {
        {"main drive", {kContinue}, {error}},
        {"audio ROMs", {kContinue}, {MainDrive(), error}},
        {"unreadable path set", {kContinue}, {MainDrive(), broken}},
        {"earlier drive", {kContinue, kYes}, {MainDrive(), AllRoms(), error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        boxes.answers = c.boxes;
        files.answers = c.files;
        log.Clear();
        EXPECT_FALSE(Run());
        EXPECT_TRUE(failed);
        const test::ShownDialog& box = boxes.shown.back();
        // This box is exactly an error box, without the left-to-right flag the others carry.
        EXPECT_EQ(box.flags, uint32_t{SDL_MESSAGEBOX_ERROR});
        EXPECT_EQ(box.title, "Corvane Error");
        EXPECT_EQ(box.text, "An unrecoverable error occurred while attempting to open a file "
                            "dialog:\n\nscripted failure");
        EXPECT_TRUE(log.Contains("[E] NFD Error: scripted failure")) << log.Text();
        // Dialog errors are failures, not cancellations, so no cancellation line is logged.
        EXPECT_FALSE(log.Contains("User cancelled")) << log.Text();
    }
}

TEST(SetupWizardDeathTest, FileDialogsThatCannotStartEndTheProcess)
{
    // The threadsafe style runs the death test in a fresh process that starts the test binary
    // again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir home;
    ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    // With no display variables there is nothing for the file dialogs to start on.
    ScopedEnv noDisplay{"DISPLAY", std::nullopt};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv attended{"CORVANE_DIALOG_ANSWER", std::nullopt};
    auto start = [&] {
        // A stderr logger so the message reaches the death-test matcher, which reads the child's
        // stderr.
        spdlog::set_default_logger(spdlog::stderr_logger_mt("stderr"));
        auto config = std::make_unique<Config>(home / "corvane.toml");
        SetupWizard wizard(config);
    };
    // Building the wizard alone is enough: it exits with code 1 when the dialogs cannot start.
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), "Unable to initialize NFD");
}

} // namespace
} // namespace cvn
