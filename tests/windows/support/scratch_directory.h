// Test helpers: a fresh folder under the temporary directory that is removed
// with everything in it, and a guard that restores the current directory.
#pragma once

#include <windows.h>

#include <string>

namespace vistrel {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    wchar_t temporary[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temporary);
    std::wstring base(temporary, length);
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
      wide_ = base + L"\\vistrel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
      if (CreateDirectoryW(wide_.c_str(), nullptr)) break;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide_.c_str(), -1, nullptr, 0, nullptr, nullptr);
    utf8_.resize(bytes > 0 ? bytes - 1 : 0);
    WideCharToMultiByte(CP_UTF8, 0, wide_.c_str(), -1, utf8_.data(), bytes, nullptr, nullptr);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    leaveIfCurrent();
    removeTree(L"\\\\?\\" + wide_);
  }

  const std::wstring& wide() const { return wide_; }
  const std::string& utf8() const { return utf8_; }

 private:
  // A save dialog without OFN_NOCHANGEDIR makes the chosen file's folder the
  // current directory, and a folder that is some process's current directory
  // cannot be removed; so the process steps out to the folder's parent first.
  void leaveIfCurrent() const {
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    if (length == 0 || length >= MAX_PATH || length < wide_.size()) return;
    const int prefix = static_cast<int>(wide_.size());
    const bool inside = CompareStringOrdinal(current, prefix, wide_.c_str(), prefix, TRUE) == CSTR_EQUAL &&
                        (current[prefix] == L'\0' || current[prefix] == L'\\');
    if (inside) SetCurrentDirectoryW(wide_.substr(0, wide_.rfind(L'\\')).c_str());
  }

  // The \\?\ form lets the removal reach paths longer than MAX_PATH.
  static void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(path);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring wide_;
  std::string utf8_;
};

class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() { GetCurrentDirectoryW(MAX_PATH, saved_); }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;
  ~CurrentDirectoryGuard() { SetCurrentDirectoryW(saved_); }

 private:
  wchar_t saved_[MAX_PATH] = {};
};

}  // namespace vistrel
