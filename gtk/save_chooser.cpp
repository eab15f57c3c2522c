// The Record command's file chooser. The type list comes from the core's
// rules; GTK's chooser shows a filter per type and adds no extension of its
// own, so a bare name is completed here, as the Windows dialog does with its
// default extension.
#include "gtk/save_chooser.h"

#include <memory>
#include <vector>

#include "gtk/gtk_handles.h"
#include "gtk/record_options_panel.h"
#include "recording/recording_files.h"

namespace vistrel {

namespace {

// Runs a modal save chooser whose filters come from buildFileTypeList and whose extra widget is a
// RecordOptionsPanel, then completes the chosen name. typesOf splits the filter text into types,
// and chooseRecordingFile adds one GTK filter for each, in the same order, so the filter shown at
// the end leads back to its pattern and extension. The panel is read before the dialog is
// destroyed, on acceptance and on cancel alike.
struct FileType {
  std::string label;
  std::string pattern;  // "*.gif"
};

// The filter text's pairs of label and pattern.
std::vector<FileType> typesOf(const FileTypeList& list) {
  std::vector<FileType> types;
  std::size_t at = 0;
  while (at < list.filter.size() && list.filter[at] != '\0') {
    FileType type;
    // c_str() + at reads up to the next zero byte, and the step of size + 1 passes it. For
    // "GIF\0*.gif\0" the label starts at 0, the pattern at 4, and at ends as 10.
    type.label = list.filter.c_str() + at;
    at += type.label.size() + 1;
    // A label without a pattern after it is dropped.
    if (at >= list.filter.size()) break;
    type.pattern = list.filter.c_str() + at;
    at += type.pattern.size() + 1;
    types.push_back(type);
  }
  return types;
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // A slash at 0 is the root itself, where substr would give an empty folder: "/a.gif" gives "/",
  // "/tmp/a.gif" gives "/tmp".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string withDefaultExtension(const std::string& name, const std::string& extension) {
  const std::string base = baseOf(name);
  const std::size_t dot = base.rfind('.');
  // Only the last part of the path is searched, so with "gif" the name "/a.b/clip" becomes
  // "/a.b/clip.gif". A leading dot is no extension: ".clip" becomes ".clip.gif", while "clip.avi"
  // stays.
  if ((dot != std::string::npos && dot > 0) || extension.empty()) return name;
  return name + "." + extension;
}

bool chooseRecordingFile(DialogOwner& owner, const std::string& lastfn, RecordOptions& options, std::string* chosen) {
  const FileTypeList list = buildFileTypeList(lastfn);
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new("Choose file for recording", owner.ownerWindow(), GTK_FILE_CHOOSER_ACTION_SAVE,
                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  const std::vector<FileType> types = typesOf(list);
  std::vector<GtkFileFilter*> filters;
  for (const FileType& type : types) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, type.label.c_str());
    // GTK's patterns match case; the outputs are chosen without regard to it.
    gtk_file_filter_add_pattern(filter, type.pattern.c_str());
    gtk_file_filter_add_pattern(filter, upper(type.pattern).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    // Kept at the same index as its type. The chooser owns the filters, so these pointers are good
    // only until the dialog is destroyed.
    filters.push_back(filter);
  }
  if (!filters.empty()) gtk_file_chooser_set_filter(chooser, filters.front());

  const std::string folder = folderOf(lastfn);
  // If the last file's folder is gone, the chooser keeps its own starting folder.
  if (!folder.empty() && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  gtk_file_chooser_set_current_name(chooser, baseOf(lastfn).c_str());

  RecordOptionsPanel panel(options);
  gtk_file_chooser_set_extra_widget(chooser, panel.widget());

  const bool accepted = owner.runDialog(dialog) == GTK_RESPONSE_ACCEPT;
  std::string path;
  if (accepted) {
    GText name(gtk_file_chooser_get_filename(chooser));
    if (name) path = name.get();
    std::string extension = list.defaultExtension;
    GtkFileFilter* shown = gtk_file_chooser_get_filter(chooser);
    for (std::size_t index = 0; index < filters.size(); ++index) {
      if (filters[index] != shown) continue;
      const std::string& pattern = types[index].pattern;
      // "*.gif" gives "gif"; a pattern of another form leaves the list's default extension in
      // place.
      if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0) extension = pattern.substr(2);
    }
    if (!path.empty()) path = withDefaultExtension(path, extension);
  }
  // Whatever the outcome, the panel's values are kept.
  panel.readInto(options);
  // Destroying the dialog destroys the panel's controls inside it too, so they must have been read
  // by now.
  gtk_widget_destroy(dialog);
  if (!accepted || path.empty()) return false;
  *chosen = path;
  return true;
}

}  // namespace vistrel
