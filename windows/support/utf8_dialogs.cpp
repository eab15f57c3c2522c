// The text of a dialog item as UTF-8 (the save dialog's wrapper lives in
// save_file_name_utf8.cpp).
#include "windows/support/utf8_dialogs.h"

#include <memory>
#include <new>

#include "system/utf8_conversion.h"

namespace vistrel {

std::string dialogItemTextUtf8(HWND dialog, int id, std::size_t maxBytes) {
  HWND item = GetDlgItem(dialog, id);
  const int units = GetWindowTextLengthW(item);
  if (units <= 0) return std::string();
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<std::size_t>(units) + 1]);
  if (!wide) return std::string();
  GetWindowTextW(item, wide.get(), units + 1);
  std::string text(maxBytes + 1, '\0');
  const int length = wideToUtf8Cut(wide.get(), text.data(), static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

}  // namespace vistrel
