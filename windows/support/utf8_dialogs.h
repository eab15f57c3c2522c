// UTF-8 strings across the dialog functions of the Windows API. Windows
// only. As in system/utf8_win32.h, strings inside the program are UTF-8 and
// the wide functions are used on NT-family systems.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <cstddef>
#include <string>

namespace vistrel {

// The text of dialog item id as UTF-8, cut at a character boundary to at
// most maxBytes; empty when the item has none or memory runs out.
std::string dialogItemTextUtf8(HWND dialog, int id, std::size_t maxBytes);

// GetSaveFileName for a record whose strings (filter list, file buffer,
// initial folder, title, default extension) are UTF-8. The caller sets
// lStructSize to sizeof(OPENFILENAME_NT4A). On success the chosen path is in
// lpstrFile as UTF-8 (cut when it does not fit nMaxFile - 1 bytes), and
// nFileOffset and nFileExtension are byte offsets into it.
bool getSaveFileNameUtf8(OPENFILENAME_NT4A* record);

}  // namespace vistrel
