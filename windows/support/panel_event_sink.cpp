// PanelEventSink and the two window procedures it installs: the dialog
// window's, which creates the panel when the posted message arrives, and the
// host's, which keeps the host at the panel's width.
#include "windows/support/panel_event_sink.h"

#include <utility>

#include "windows/support/unique_handle.h"

namespace vistrel {

namespace {

// Posted to the dialog window once it exists; lParam is the sink.
constexpr UINT CreatePanelMessage = WM_USER + 666;

// Width of the host of the custom controls once the panel is in it.
constexpr int HostWidth = 1000;

constexpr int ClassNameBytes = 1024;

// The shell dialog keeps its custom controls in windows of this class.
constexpr char HostClassName[] = "FloatNotifySink";

// Only one chooser is open at a time, so the subclassed windows' previous
// procedures are kept process-wide.
WNDPROC previousDialogProc = nullptr;
WNDPROC previousHostProc = nullptr;
bool insideHostSize = false;

void setHostWidth(HWND host) {
  RECT rect;
  GetWindowRect(host, &rect);
  SetWindowPos(host, nullptr, 0, 0, HostWidth, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The host re-lays itself out to the dialog's width on every size change,
// which would squeeze the panel; it is held at the panel's width instead.
LRESULT CALLBACK hostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE && !insideHostSize) {
    insideHostSize = true;
    setHostWidth(host);
    insideHostSize = false;
    return 0;
  }
  return CallWindowProcA(previousHostProc, host, message, wParam, lParam);
}

LRESULT CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CreatePanelMessage && lParam != 0) reinterpret_cast<PanelEventSink*>(lParam)->createPanel(window);
  return CallWindowProcA(previousDialogProc, window, message, wParam, lParam);
}

WNDPROC subclass(HWND window, WNDPROC procedure) {
  // The pointer-sized form: GWL_WNDPROC would cut a 64-bit procedure address.
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

bool hasChildWithText(HWND window, const std::string& text) {
  std::string buffer(text.size() + 2, '\0');
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const int length = GetWindowTextA(child, buffer.data(), static_cast<int>(buffer.size()));
    if (length >= 0 && static_cast<std::size_t>(length) == text.size() &&
        text.compare(0, text.size(), buffer.data(), length) == 0) {
      return true;
    }
  }
  return false;
}

struct HostSearch {
  const std::string* placeholder;
  HWND host;
};

BOOL CALLBACK findHost(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<HostSearch*>(parameter);
  char className[ClassNameBytes];
  if (GetClassNameA(window, className, sizeof className) == 0) return TRUE;
  if (lstrcmpiA(className, HostClassName) != 0 || !hasChildWithText(window, *search->placeholder)) return TRUE;
  search->host = window;
  return FALSE;
}

}  // namespace

PanelEventSink::PanelEventSink(HINSTANCE instance, LPCSTR panelTemplate, DLGPROC panelProc, std::string placeholder)
    : instance_(instance), panelTemplate_(panelTemplate), panelProc_(panelProc), placeholder_(std::move(placeholder)) {}

PanelEventSink::~PanelEventSink() { destroyPanel(); }

// The sink lives on its owner's stack, so it hands out no interfaces and
// counts no references.
HRESULT STDMETHODCALLTYPE PanelEventSink::QueryInterface(REFIID, void** object) {
  if (object != nullptr) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE PanelEventSink::AddRef() { return 1; }

ULONG STDMETHODCALLTYPE PanelEventSink::Release() {
  destroyPanel();
  return 0;
}

HRESULT STDMETHODCALLTYPE PanelEventSink::OnFileOk(IFileDialog*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE PanelEventSink::OnFolderChanging(IFileDialog*, IShellItem*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE PanelEventSink::OnFolderChange(IFileDialog* dialog) {
  hookUp(dialog);
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE PanelEventSink::OnSelectionChange(IFileDialog* dialog) {
  hookUp(dialog);
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE PanelEventSink::OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE PanelEventSink::OnTypeChange(IFileDialog*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE PanelEventSink::OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) {
  return E_NOTIMPL;
}

void PanelEventSink::hookUp(IFileDialog* dialog) {
  if (dialog == nullptr || (hooked_ && windowNoticed_)) return;
  ComPointer<IOleWindow> oleWindow;
  if (FAILED(dialog->QueryInterface(IID_IOleWindow, oleWindow.putVoid())) || !oleWindow) return;
  HWND window = nullptr;
  if (FAILED(oleWindow->GetWindow(&window)) || window == nullptr) return;
  if (!windowNoticed_) {
    windowNoticed_ = true;
    if (onDialogWindow) onDialogWindow(window, dialog);
  }
  if (hooked_ || panelTemplate_ == nullptr) return;
  previousDialogProc = subclass(window, dialogProc);
  // The notification comes before the dialog has laid out its custom
  // controls; the posted message arrives once it has.
  PostMessageA(window, CreatePanelMessage, 0, reinterpret_cast<LPARAM>(this));
  hooked_ = true;
}

void PanelEventSink::createPanel(HWND dialogWindow) {
  if (panelTemplate_ == nullptr || panel_ != nullptr) return;
  HostSearch search = {&placeholder_, nullptr};
  EnumChildWindows(dialogWindow, findHost, reinterpret_cast<LPARAM>(&search));
  if (search.host == nullptr) return;
  host_ = search.host;
  // The first child is the placeholder text, which only reserved the room.
  ShowWindow(GetWindow(host_, GW_CHILD), SW_HIDE);
  setHostWidth(host_);
  panel_ = CreateDialogParamA(instance_, panelTemplate_, host_, panelProc_, 0);
  SetWindowLongPtrA(host_, GWL_STYLE, GetWindowLongPtrA(host_, GWL_STYLE) | WS_TABSTOP);
  if (panel_ != nullptr) {
    ShowWindow(panel_, SW_SHOW);
    RECT client;
    GetClientRect(host_, &client);
    SetWindowPos(panel_, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  previousHostProc = subclass(host_, hostProc);
}

void PanelEventSink::destroyPanel() {
  // The panel may already be gone with the dialog window it lived in.
  if (panel_ != nullptr && IsWindow(panel_)) DestroyWindow(panel_);
  panel_ = nullptr;
}

}  // namespace vistrel
