/*
 * Shows GTK 3 file choosers for the file-dialog interface. Init starts GTK once per process, and
 * Run refuses to open a dialog before that. Run builds a modal chooser with the given filters plus
 * an all-files filter, then optionally schedules the hook to run inside the dialog's loop. It
 * copies the chosen names out before destroying the dialog, and it drains GTK's events so the
 * window is gone before control returns. Errors are kept as text in error_.
 */
#include "platform/GtkFileDialogs.h"

#include <gtk/gtk.h>

#include <cctype>

namespace cvn {
namespace {

constexpr const char* kAllFilesName = "All files";

// Process-wide, so a second backend's Init finds GTK already started.
bool gGtkStarted = false;

// The chooser shows a filter as its name and its patterns.
void AddFilter(GtkFileChooser* chooser, const FileDialogFilter& filter)
{
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    std::string label = filter.name + " (";
    for (std::string_view extension : SplitList(filter.extensions, ',')) {
        // No separator goes before the first extension: name "Disk" with "raw,bin" gives "Disk
        // (*.raw, *.bin)". An empty extension list gives "Disk (*.)" with the pattern "*.".
        if (label.back() != '(') {
            label += ", ";
        }
        label += "*.";
        label += extension;
        gtk_file_filter_add_pattern(gtkFilter, CaseInsensitivePattern(extension).c_str());
    }
    gtk_file_filter_set_name(gtkFilter, (label + ")").c_str());
    gtk_file_chooser_add_filter(chooser, gtkFilter);
}

void AddAllFilesFilter(GtkFileChooser* chooser)
{
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, kAllFilesName);
    gtk_file_filter_add_pattern(gtkFilter, "*");
    gtk_file_chooser_add_filter(chooser, gtkFilter);
}

// The hook runs from inside the dialog's own loop, once.
struct HookCall
{
    const GtkFileDialogBackend::ChooserHook* hook = nullptr;
    GtkWidget* dialog = nullptr;
    guint source = 0;
};

gboolean RunHook(gpointer data)
{
    auto* call = static_cast<HookCall*>(data);
    // Cleared before the hook runs, because returning G_SOURCE_REMOVE already removes the source
    // and Run must not remove it again.
    call->source = 0;
    (*call->hook)(call->dialog);
    return G_SOURCE_REMOVE;
}

std::vector<std::string> ChosenFiles(GtkFileChooser* chooser)
{
    std::vector<std::string> paths;
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<const char*>(item->data));
    }
    // The list and each name are newly allocated by GTK, so both are freed once the names are
    // copied.
    g_slist_free_full(names, g_free);
    return paths;
}

// Lets GTK finish with a destroyed dialog, so that its window is gone from the
// screen before whatever the program shows next.
void FinishPendingEvents()
{
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
    if (GdkDisplay* display = gdk_display_get_default()) {
        // Flushes outstanding requests to the display server so the destroyed window is really
        // unmapped.
        gdk_display_sync(display);
    }
}

} // namespace

std::string CaseInsensitivePattern(std::string_view extension)
{
    std::string pattern = "*.";
    for (char c : extension) {
        // The cast keeps non-ASCII bytes out of isalpha's undefined negative range. "Raw" becomes
        // "*.[rR][aA][wW]", and "7z" becomes "*.7[zZ]".
        auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

FileDialogResult GtkFileDialogBackend::Init()
{
    if (gGtkStarted) {
        return FileDialogResult::Okay;
    }
    // Runs once per process so that gtk_init_check does not replace the program's locale, which
    // tolower and toupper above depend on.
    static const bool localeKept = [] {
        gtk_disable_setlocale();
        return true;
    }();
    (void)localeKept;
    // Fails when no display can be opened; gGtkStarted stays false, so a later Init tries again.
    if (!gtk_init_check(nullptr, nullptr)) {
        error_ = "GTK could not be started: no display is available";
        return FileDialogResult::Error;
    }
    gGtkStarted = true;
    return FileDialogResult::Okay;
}

FileDialogResult GtkFileDialogBackend::OpenDialog(std::string& path,
                                                  std::span<const FileDialogFilter> filters)
{
    std::vector<std::string> paths;
    FileDialogResult result = Run(false, filters, paths);
    if (result == FileDialogResult::Okay) {
        // Run returns Okay only with at least one path, so front is valid here.
        path = paths.front();
    }
    return result;
}

FileDialogResult GtkFileDialogBackend::OpenDialogMultiple(std::unique_ptr<FileDialogPathSet>& paths,
                                                          std::span<const FileDialogFilter> filters)
{
    std::vector<std::string> chosen;
    FileDialogResult result = Run(true, filters, chosen);
    if (result == FileDialogResult::Okay) {
        // On Cancel or Error the caller's set is left as it was.
        paths = std::make_unique<ListedPathSet>(std::move(chosen));
    }
    return result;
}

FileDialogResult GtkFileDialogBackend::Run(bool multiple, std::span<const FileDialogFilter> filters,
                                           std::vector<std::string>& paths)
{
    if (!gGtkStarted) {
        error_ = "The file dialogs were not started";
        return FileDialogResult::Error;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        multiple ? "Open Files" : "Open File", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Restricts the choice to local files, so every chosen name is a filesystem path.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
    for (const FileDialogFilter& filter : filters) {
        AddFilter(chooser, filter);
    }
    AddAllFilesFilter(chooser);

    HookCall call{&hook_, dialog, 0};
    if (hook_) {
        // call lives on this stack frame; the source is removed below if it has not fired, so
        // RunHook never sees it after Run returns.
        call.source = g_idle_add(RunHook, &call);
    }
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (call.source != 0) {
        g_source_remove(call.source);
    }
    // Every other response, including closing the window, is treated as Cancel.
    if (response == GTK_RESPONSE_ACCEPT) {
        // Read before gtk_widget_destroy, because the chooser is the dialog itself.
        paths = ChosenFiles(chooser);
    }
    gtk_widget_destroy(dialog);
    FinishPendingEvents();

    if (response != GTK_RESPONSE_ACCEPT) {
        return FileDialogResult::Cancel;
    }
    if (paths.empty()) {
        error_ = "The file dialog returned no file";
        return FileDialogResult::Error;
    }
    return FileDialogResult::Okay;
}

} // namespace cvn
