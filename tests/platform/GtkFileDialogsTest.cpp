// GTK's file chooser on the test display: a hook stands in for the user.
#include "platform/GtkFileDialogs.h"

#include "support/TempDir.h"
#include "support/XWindowControl.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <map>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

// Poll runs this often, so kMaxPolls below gives 20 ms × 3000 = 60 000 ms, the minute of waiting.
constexpr guint kPollMs = 20;
// Folders load asynchronously (the first one slowly, on a busy machine: over
// twenty seconds was seen); give up after about a minute.
constexpr int kMaxPolls = 3000;

// Four comma-separated extensions in one filter; the tests expect the chooser to list it as "Audio
// ROM (*.u62, *.u61, *.u53, *.u49)" and then "All files".
const FileDialogFilter kRomFilter{"Audio ROM", "u62,u61,u53,u49"};
// Two filters passed as an array; the chooser is expected to list them in this order, each with
// its own extensions, before "All files".
const FileDialogFilter kDriveFilters[] = {{"tidekeep CHD", "chd"}, {"tidekeep Raw HD", "raw,bin"}};

// Reads the chooser's current selection, copies each name into an owned string and sorts them, so
// the result can be compared directly with User::select, which is kept sorted.
std::vector<std::string> Chosen(GtkFileChooser* chooser)
{
    std::vector<std::string> paths;
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<const char*>(item->data));
    }
    // gtk_file_chooser_get_filenames hands over both the list and each string, so both are freed
    // here.
    g_slist_free_full(names, g_free);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Asks a filter whether it would show a file, given only its name; setting contains to the
// display-name flag tells GTK that only this field is filled, so the pattern is matched without
// any file existing.
bool FilterTakes(GtkFileFilter* filter, const char* name)
{
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info) != FALSE;
}

// What the stand-in user does with one chooser.
struct User
{
    // Folder the chooser is pointed at; SetUp sets it to the test's temporary directory.
    fs::path folder;
    // Sorted. Two or more: every file that the filter shows.
    std::vector<std::string> select;
    // Answer given once the selection matches; if it never does, Poll answers cancel instead.
    gint response = GTK_RESPONSE_ACCEPT;

    // Seen while the chooser ran.
    GtkWidget* dialog = nullptr;
    // Window title, used to find the chooser on the X display both while it runs and in TearDown
    // to check it is gone.
    std::string title;
    bool selectMultiple = false;
    bool localOnly = false;
    std::vector<std::string> filterNames;
    bool windowOnScreen = false;
    // Whether the chooser's sorted selection equalled select at the last poll.
    bool selected = false;
    // Polls that found no match, bounded by kMaxPolls.
    int polls = 0;
};

// Timeout callback on GTK's main loop while the chooser runs. Each call reapplies the selection,
// because the folder may still be loading, and keeps polling until it matches or kMaxPolls is
// reached. It then records whether the window is on screen, answers the dialog and removes itself.
gboolean Poll(gpointer data)
{
    auto* user = static_cast<User*>(data);
    auto* chooser = GTK_FILE_CHOOSER(user->dialog);
    // Selecting one file moves the cursor there, which drops the rest of a
    // multiple selection; so several files are chosen by selecting all that
    // the filter shows.
    if (user->select.size() > 1) {
        gtk_file_chooser_select_all(chooser);
    } else {
        // select must hold at least one path: at(0) throws on an empty vector.
        gtk_file_chooser_select_filename(chooser, user->select.at(0).c_str());
    }
    user->selected = Chosen(chooser) == user->select;
    // The count is raised before the comparison, so at most kMaxPolls calls run before Poll gives
    // up.
    if (!user->selected && ++user->polls < kMaxPolls) {
        return G_SOURCE_CONTINUE;
    }
    // Checked before the response, while the dialog is still mapped.
    test::XWindowControl x;
    user->windowOnScreen = x.Connected() && x.FindWindow(user->title).has_value();
    // Answering cancel when the selection never matched makes the test fail on selected instead of
    // hanging.
    gtk_dialog_response(GTK_DIALOG(user->dialog),
                        user->selected ? user->response : GTK_RESPONSE_CANCEL);
    // Stops the timeout so Poll is not called again for a dialog that has been answered.
    return G_SOURCE_REMOVE;
}

class GtkFileDialogs : public testing::Test
{
protected:
    void SetUp() override
    {
        // Init must succeed before a hook is set or any dialog opened.
        ASSERT_EQ(backend.Init(), FileDialogResult::Okay) << backend.GetError();
        // GTK starts without taking the user's locale: numbers in corvane.toml
        // keep their decimal point.
        EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
        // The backend calls this with its chooser. It records how the chooser was set up, points
        // it at the test folder and starts Poll, which later answers the dialog.
        backend.SetChooserHook([this](GtkWidget* dialog) {
            auto* chooser = GTK_FILE_CHOOSER(dialog);
            user.dialog = dialog;
            user.title = gtk_window_get_title(GTK_WINDOW(dialog));
            user.selectMultiple = gtk_file_chooser_get_select_multiple(chooser) != FALSE;
            user.localOnly = gtk_file_chooser_get_local_only(chooser) != FALSE;
            // The returned list belongs to the caller but the filters do not, so only the list is
            // freed below.
            GSList* filters = gtk_file_chooser_list_filters(chooser);
            for (GSList* item = filters; item != nullptr; item = item->next) {
                user.filterNames.emplace_back(
                    gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
            }
            g_slist_free(filters);
            gtk_file_chooser_set_current_folder(chooser, user.folder.c_str());
            // The fixture owns user, so the pointer stays valid for as long as the dialog runs.
            g_timeout_add(kPollMs, Poll, &user);
        });
        // Read only when the hook runs, so setting it after installing the hook is enough.
        user.folder = folder.path();
    }

    // Runs after every test, including cancel: no chooser window may remain on X, and no GTK
    // toplevel may remain visible.
    void TearDown() override
    {
        // Whatever the answer, the chooser is gone from the screen.
        test::XWindowControl x;
        ASSERT_TRUE(x.Connected());
        // The title stays empty when this hook never ran, as in the test that installs its own
        // hook.
        if (!user.title.empty()) {
            EXPECT_FALSE(x.FindWindow(user.title).has_value()) << user.title;
        }
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
            EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(item->data)));
        }
        g_list_free(windows);
    }

    // Writes a small file into the temporary folder and returns the full path, the form the
    // chooser reports.
    std::string Add(const char* name)
    {
        WriteFile(folder / name, "rom");
        return (folder / name).string();
    }

    // The toolkit stays off the session: no accessibility bus, settings in memory.
    ScopedEnv noAccessibility{"NO_AT_BRIDGE", "1"};
    // Members are built before SetUp runs, so a non-C locale is already in the environment; the
    // "C" check in SetUp shows that Init did not apply it.
    ScopedEnv userLocale{"LC_ALL", "C.UTF-8"};
    ScopedEnv settingsInMemory{"GSETTINGS_BACKEND", "memory"};
    TempDir folder;
    GtkFileDialogBackend backend;
    // State shared by the hook and Poll; its address goes to g_timeout_add.
    User user;
};

// The two ROMs differ in the case of their extensions, and audio.bin is hidden, so select-all
// picks exactly the two ROMs.
TEST_F(GtkFileDialogs, MultipleChoiceReturnsTheChosenFiles)
{
    std::vector<std::string> roms = {Add("audio.u62"), Add("AUDIO.U53")};
    // Hidden by the filter, so selecting everything shown takes the two ROMs.
    Add("audio.bin");
    // Sorted because Poll compares against the sorted result of Chosen.
    std::sort(roms.begin(), roms.end());
    user.select = roms;

    std::unique_ptr<FileDialogPathSet> set;
    // A one-element span around the single filter.
    ASSERT_EQ(backend.OpenDialogMultiple(set, std::span(&kRomFilter, 1)), FileDialogResult::Okay)
        << backend.GetError();
    EXPECT_TRUE(user.selected);
    EXPECT_TRUE(user.windowOnScreen) << "the chooser was shown on the display";
    EXPECT_TRUE(user.selectMultiple);
    EXPECT_TRUE(user.localOnly);
    EXPECT_EQ(user.filterNames,
              (std::vector<std::string>{"Audio ROM (*.u62, *.u61, *.u53, *.u49)", "All files"}));

    size_t count = 0;
    ASSERT_EQ(set->GetCount(count), FileDialogResult::Okay);
    std::vector<std::string> paths(count);
    // The set's order is not relied on; the paths are sorted before the comparison.
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(set->GetPath(i, paths[i]), FileDialogResult::Okay);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, roms);
}

TEST_F(GtkFileDialogs, SingleChoiceReturnsThePath)
{
    // The upper-case extension must still pass the lower-case "chd" filter.
    user.select = {Add("TIDEKEEP.CHD")};
    std::string path;
    ASSERT_EQ(backend.OpenDialog(path, kDriveFilters), FileDialogResult::Okay)
        << backend.GetError();
    EXPECT_EQ(path, user.select[0]);
    EXPECT_FALSE(user.selectMultiple);
    EXPECT_EQ(user.filterNames,
              (std::vector<std::string>{"tidekeep CHD (*.chd)", "tidekeep Raw HD (*.raw, *.bin)",
                                        "All files"}));
}

// Both the Cancel button and closing the window must give FileDialogResult::Cancel and leave the
// output path alone.
TEST_F(GtkFileDialogs, CancelAndClosingGiveCancel)
{
    for (gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
        user.select = {Add("tidekeep.raw")};
        user.response = response;
        // Sentinel: still "untouched" afterwards shows that nothing is written on cancel.
        std::string path = "untouched";
        EXPECT_EQ(backend.OpenDialog(path, kDriveFilters), FileDialogResult::Cancel) << response;
        // A true value shows the file really was selected, so Cancel came from the response and
        // not from Poll giving up.
        EXPECT_TRUE(user.selected);
        EXPECT_EQ(path, "untouched");
    }
}

// Replaces the polling hook. It tests the chooser's current filter directly on names and cancels
// at once. "audio.u620" must fail because the pattern has to match the whole extension, and "u53"
// has no dot.
TEST_F(GtkFileDialogs, RomFilterMatchesExtensionsInAnyCase)
{
    std::map<std::string, bool> taken;
    backend.SetChooserHook([&](GtkWidget* dialog) {
        GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
        for (const char* name :
             {"AUDIO.U53", "audio.u62", "Audio.U49", "audio.bin", "audio.u620", "u53"}) {
            taken[name] = FilterTakes(filter, name);
        }
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
    std::unique_ptr<FileDialogPathSet> set;
    EXPECT_EQ(backend.OpenDialogMultiple(set, std::span(&kRomFilter, 1)), FileDialogResult::Cancel);
    EXPECT_EQ(taken, (std::map<std::string, bool>{{"AUDIO.U53", true},
                                                  {"audio.u62", true},
                                                  {"Audio.U49", true},
                                                  {"audio.bin", false},
                                                  {"audio.u620", false},
                                                  {"u53", false}}));
}

// Each letter becomes a bracket pair of lower and upper case and digits stay as they are, after a
// "*." prefix; "u62" therefore gives "*.[uU]62" and an empty extension gives just "*.".
TEST(CaseInsensitivePattern, EveryLetterInBothCases)
{
    EXPECT_EQ(CaseInsensitivePattern("chd"), "*.[cC][hH][dD]");
    EXPECT_EQ(CaseInsensitivePattern("u62"), "*.[uU]62");
    EXPECT_EQ(CaseInsensitivePattern(""), "*.");
}

} // namespace
} // namespace cvn
