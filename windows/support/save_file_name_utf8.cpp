// GetSaveFileName with UTF-8 strings: the record is rebuilt with UTF-16
// strings on NT-family systems, and the chosen path comes back as UTF-8.
#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "system/utf8_conversion.h"
#include "system/utf8_win32.h"
#include "system/windows_family.h"
#include "windows/support/utf8_dialogs.h"

namespace vistrel {

namespace {

// Units one string of the filter list may need: the larger of its UTF-8 and
// its ANSI conversion (at most one unit per byte).
int filterStringUnits(const char* text) {
  const int byteCount = lstrlenA(text) + 1;
  return std::max(byteCount, strictUtf8Units(text));
}

// Converts a list of NUL-terminated strings ended by an empty string, each
// string on its own (strict UTF-8 first, the ANSI code page for a string that
// is not UTF-8). The result ends with two zero units. Null when the list is
// absent or memory runs out.
std::unique_ptr<wchar_t[]> convertFilterList(const char* list) {
  if (list == nullptr) return nullptr;
  int capacity = 1 + 8 / sizeof(wchar_t);
  for (const char* text = list; *text != 0; text += std::strlen(text) + 1) capacity += filterStringUnits(text);
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[capacity]);
  if (!wide) return nullptr;
  int used = 0;
  for (const char* text = list; *text != 0; text += std::strlen(text) + 1) {
    const int room = capacity - used;
    int written = strictUtf8ToWide(text, wide.get() + used, room);
    if (written <= 0) written = ansiToWide(text, wide.get() + used, room);
    // A string that converts in neither way is left out rather than ending
    // the list early.
    if (written > 0) used += written;
  }
  wide[used] = 0;
  if (used == 0) wide[++used] = 0;  // an empty list still ends with two zero units
  return wide;
}

// A resource name is either a small integer (MAKEINTRESOURCE) that passes
// through unchanged, or a string that needs converting like the others.
LPCWSTR convertTemplateName(LPCSTR name, std::unique_ptr<wchar_t[]>& storage) {
  if (IS_INTRESOURCE(name)) return reinterpret_cast<LPCWSTR>(name);
  storage = toWide(name);
  return storage.get();
}

// UTF-8 bytes taken by the first units of wide.
WORD utf8Offset(const wchar_t* wide, WORD units, int limit) {
  if (units == 0) return 0;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  return static_cast<WORD>(std::clamp(bytes, 0, limit));
}

}  // namespace

bool getSaveFileNameUtf8(OPENFILENAME_NT4A* record) {
  // Older systems have no wide dialog; the record goes out as it is and its
  // strings are read in the ANSI code page.
  if (!isNtFamily()) return GetSaveFileNameA(reinterpret_cast<OPENFILENAMEA*>(record)) != FALSE;

  OPENFILENAME_NT4W wide{};
  wide.lStructSize = sizeof(wide);
  wide.hwndOwner = record->hwndOwner;
  wide.hInstance = record->hInstance;
  wide.Flags = record->Flags;
  wide.lpfnHook = record->lpfnHook;
  wide.lCustData = record->lCustData;
  wide.nFilterIndex = record->nFilterIndex;
  std::unique_ptr<wchar_t[]> templateName;
  wide.lpTemplateName = convertTemplateName(record->lpTemplateName, templateName);

  const std::unique_ptr<wchar_t[]> filter = convertFilterList(record->lpstrFilter);
  wide.lpstrFilter = filter.get();
  int fileCapacity = 0;
  const std::unique_ptr<wchar_t[]> file =
      toWide(record->lpstrFile, &fileCapacity, static_cast<int>(std::min<DWORD>(record->nMaxFile, 0x7FFFFFFF - 256)));
  wide.lpstrFile = file.get();
  wide.nMaxFile = file ? static_cast<DWORD>(fileCapacity) : 0;
  const std::unique_ptr<wchar_t[]> initialFolder = toWide(record->lpstrInitialDir);
  wide.lpstrInitialDir = initialFolder.get();
  const std::unique_ptr<wchar_t[]> title = toWide(record->lpstrTitle);
  wide.lpstrTitle = title.get();
  const std::unique_ptr<wchar_t[]> defaultExtension = toWide(record->lpstrDefExt);
  wide.lpstrDefExt = defaultExtension.get();

  bool chosen = GetSaveFileNameW(reinterpret_cast<OPENFILENAMEW*>(&wide)) != FALSE;
  if (chosen) {
    // The path gets room for nMaxFile - 1 bytes; a longer one is cut rather
    // than rejected.
    const int size = static_cast<int>(std::min<DWORD>(record->nMaxFile, 0x7FFFFFFF));
    const int length = size >= 2 ? wideToUtf8Cut(wide.lpstrFile, record->lpstrFile, size - 1) : -1;
    if (length < 0) {
      chosen = false;
    } else {
      // The system's offsets count UTF-16 units; the caller indexes bytes.
      record->nFileOffset = utf8Offset(wide.lpstrFile, wide.nFileOffset, length);
      record->nFileExtension = utf8Offset(wide.lpstrFile, wide.nFileExtension, length);
    }
  }
  record->nFilterIndex = wide.nFilterIndex;
  record->lCustData = wide.lCustData;
  return chosen;
}

}  // namespace vistrel
