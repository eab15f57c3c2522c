// The shell item save dialog: file types, default extension, folder and
// proposed name from the request, a placeholder that reserves room for the
// options panel, and the event sink that puts the panel there.
#include "windows/support/shell_save_dialog.h"

#include <shobjidl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "system/utf8_conversion.h"
#include "system/utf8_win32.h"
#include "windows/support/chosen_path_guard.h"
#include "windows/support/panel_event_sink.h"
#include "windows/support/save_dialog_rules.h"
#include "windows/support/unique_handle.h"

namespace vistrel {

namespace {

using CreateItemFromParsingName = HRESULT(WINAPI*)(PCWSTR path, IBindCtx* context, REFIID interfaceId, void** item);

// Looked up at run time: older shells lack it, and the dialog then simply
// starts in its own folder. The answer is kept for the process's life.
CreateItemFromParsingName createItemFromParsingName() {
  static bool lookedUp = false;
  static CreateItemFromParsingName function = nullptr;
  if (!lookedUp) {
    lookedUp = true;
    if (HMODULE shell = loadLibraryUtf8("shell32.dll")) {
      // Through the generic function pointer type, which converts to any
      // other without a cast-function-type warning.
      function = reinterpret_cast<CreateItemFromParsingName>(
          reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHCreateItemFromParsingName")));
    }
  }
  return function;
}

void setFolder(IFileDialog* dialog, const char* folder) {
  CreateItemFromParsingName create = createItemFromParsingName();
  if (create == nullptr) return;
  const std::unique_ptr<wchar_t[]> wide = toWide(folder);
  if (!wide) return;
  ComPointer<IShellItem> item;
  if (SUCCEEDED(create(wide.get(), nullptr, IID_IShellItem, item.putVoid())) && item) dialog->SetFolder(item.get());
}

void setFileTypes(IFileDialog* dialog, const char* filter) {
  if (filter == nullptr) return;
  std::vector<std::unique_ptr<wchar_t[]>> strings;
  std::vector<COMDLG_FILTERSPEC> types;
  for (const char* description = filter; *description != 0;) {
    const char* pattern = description + std::strlen(description) + 1;
    if (*pattern == 0) break;
    strings.push_back(toWide(description));
    strings.push_back(toWide(pattern));
    if (strings[strings.size() - 2] && strings.back()) {
      types.push_back(COMDLG_FILTERSPEC{strings[strings.size() - 2].get(), strings.back().get()});
    }
    description = pattern + std::strlen(pattern) + 1;
  }
  if (!types.empty()) dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
}

// The template's height decides how much room the placeholder reserves;
// empty when the template cannot be read.
std::string placeholderFor(HINSTANCE instance, LPCSTR panelTemplate) {
  HRSRC resource = FindResourceA(instance, panelTemplate, reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (resource == nullptr) return std::string();
  HGLOBAL loaded = LoadResource(instance, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  const int height = dialogTemplateHeight(bytes, SizeofResource(instance, resource));
  if (loaded != nullptr) FreeResource(loaded);
  return height < 0 ? std::string() : panelPlaceholderText(height);
}

// The file-system folder the dialog shows, or empty.
std::wstring shownFolder(IFileDialog* dialog) {
  ComPointer<IShellItem> folder;
  if (FAILED(dialog->GetFolder(folder.put())) || !folder) return std::wstring();
  PWSTR path = nullptr;
  if (FAILED(folder->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return std::wstring();
  std::wstring text = path;
  CoTaskMemFree(path);
  return text;
}

// Custom control ids: the placeholder text, then an empty text below it.
constexpr DWORD PlaceholderControl = 1;
constexpr DWORD SpacerControl = 2;

}  // namespace

ShellDialogOutcome runShellSaveDialog(const SaveFileRequest& request, const char* currentDirectory,
                                      const char* proposedFile) {
  // Fails with CO_E_NOTINITIALIZED on a thread without COM, and on systems
  // that predate the dialog; either way the classic dialog takes over.
  ComPointer<IUnknown> object;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid())) ||
      !object) {
    return ShellDialogOutcome::Unavailable;
  }
  ComPointer<IFileDialog> dialog;
  if (FAILED(object->QueryInterface(IID_IFileDialog, dialog.putVoid())) || !dialog) {
    return ShellDialogOutcome::Unavailable;
  }
  ComPointer<IFileDialogCustomize> customize;
  if (FAILED(object->QueryInterface(IID_IFileDialogCustomize, customize.putVoid()))) customize.reset();
  if (const std::unique_ptr<wchar_t[]> title = toWide(request.title)) dialog->SetTitle(title.get());

  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options))) dialog->SetOptions(options | FOS_DONTADDTORECENT);
  setFileTypes(dialog.get(), request.filter);
  if (request.defaultExtension != nullptr) {
    if (const std::unique_ptr<wchar_t[]> extension = toWide(request.defaultExtension)) {
      dialog->SetDefaultExtension(extension.get());
    }
    if (const unsigned index = fileTypeIndexFor(request.filter, request.defaultExtension)) {
      dialog->SetFileTypeIndex(index);
    }
  }

  const bool folderGiven = request.initialFolder != nullptr && request.initialFolder[0] != 0;
  setFolder(dialog.get(), folderGiven ? request.initialFolder : currentDirectory);
  if (proposedFile[0] != 0) {
    const bool hasFolder = std::strchr(proposedFile, '\\') != nullptr;
    const ProposedFile parts = splitProposedFile(proposedFile);
    if (hasFolder) setFolder(dialog.get(), parts.folder.c_str());
    if (const std::unique_ptr<wchar_t[]> name = toWide(parts.name.c_str())) {
      dialog->SetFileName(name.get());
    }
  }

  const bool panelWanted =
      request.instance != nullptr && request.panelTemplate != nullptr && request.panelProc != nullptr;
  std::string placeholder = panelWanted ? placeholderFor(request.instance, request.panelTemplate) : std::string();
  if (customize && !placeholder.empty()) {
    const std::unique_ptr<wchar_t[]> text = toWide(placeholder.c_str());
    if (text) customize->AddText(PlaceholderControl, text.get());
    customize->AddText(SpacerControl, L"");
  }

  HRESULT shown;
  {
    PanelEventSink sink(request.instance, panelWanted && !placeholder.empty() ? request.panelTemplate : nullptr,
                        request.panelProc, placeholder);
    sink.onDialogWindow = [&request](HWND window, IFileDialog* shown) {
      guardChosenPathLength(window, DialogPathUnits, toWideString(request.defaultExtension),
                            toWideString(request.title),
                            ChosenPathSource{fileNameBoxText, [shown](HWND) { return shownFolder(shown); }});
    };
    DWORD cookie = 0;
    const bool advised = SUCCEEDED(dialog->Advise(&sink, &cookie));
    shown = dialog->Show(request.owner);
    // Unadvise releases the sink, which destroys the panel.
    if (advised) dialog->Unadvise(cookie);
  }
  if (FAILED(shown)) return ShellDialogOutcome::Cancelled;

  request.result[0] = 0;
  ComPointer<IShellItem> item;
  if (SUCCEEDED(dialog->GetResult(item.put())) && item) {
    PWSTR path = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
      wideToUtf8Cut(path, request.result, request.resultSize);
      CoTaskMemFree(path);
    }
  }
  return ShellDialogOutcome::Chosen;
}

}  // namespace vistrel
