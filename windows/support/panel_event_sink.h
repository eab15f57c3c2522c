// The shell dialog's event sink that puts the options panel into the space
// a placeholder text reserved. Windows only; user-interface thread only.
#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <string>

namespace vistrel {

// Alive while the dialog is shown; the caller owns it (Release never frees
// it). On the first folder or selection notification it subclasses the
// dialog window and posts it a message, on which the panel is created inside
// the custom-control host that holds the placeholder text. Release destroys
// the panel, so the panel is gone once the sink is unadvised.
//
// COM interfaces have no virtual destructor by design: objects are released
// through Release, never deleted through the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class PanelEventSink final : public IFileDialogEvents {
 public:
  // Without a template (null) the sink never creates a panel.
  PanelEventSink(HINSTANCE instance, LPCSTR panelTemplate, DLGPROC panelProc, std::string placeholder);
  PanelEventSink(const PanelEventSink&) = delete;
  PanelEventSink& operator=(const PanelEventSink&) = delete;
  ~PanelEventSink();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog* dialog, IShellItem* folder) override;
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog* dialog, IShellItem* item,
                                             FDE_SHAREVIOLATION_RESPONSE* response) override;
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog* dialog) override;
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog* dialog, IShellItem* item,
                                        FDE_OVERWRITE_RESPONSE* response) override;

  // Called by the subclassed dialog window on the posted message.
  void createPanel(HWND dialogWindow);

  // Called once, at the first folder or selection notification, with the
  // dialog's window, panel or not.
  std::function<void(HWND dialogWindow, IFileDialog* dialog)> onDialogWindow;

 private:
  void hookUp(IFileDialog* dialog);
  bool windowNoticed_ = false;
  void destroyPanel();

  bool hooked_ = false;
  HINSTANCE instance_;
  LPCSTR panelTemplate_;
  DLGPROC panelProc_;
  HWND host_ = nullptr;
  HWND panel_ = nullptr;
  std::string placeholder_;
};
#pragma GCC diagnostic pop

}  // namespace vistrel
