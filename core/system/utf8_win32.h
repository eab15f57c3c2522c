// UTF-8 strings across the Windows API. Windows only.
//
// Strings inside the program are UTF-8. On NT-family systems these wrappers
// convert a string to UTF-16 and call the wide function when the string holds
// non-ASCII UTF-8; plain ASCII, invalid UTF-8 and every string on older
// systems go to the ANSI function byte for byte. The functions keep no state
// and may be called from any thread.
#pragma once

#include <windows.h>

#include <memory>

namespace vistrel {

// True when text holds at least one complete UTF-8 multi-byte sequence and no
// byte that is neither ASCII nor part of such a sequence (lead bytes
// 0xC2-0xF7 with their continuation bytes 0x80-0xBF). Empty or pure ASCII text
// answers false, as does a null pointer.
bool needsWideApi(const char* text);

// A new NUL-terminated UTF-16 copy of text: converted strictly from UTF-8, or
// from the ANSI code page when text is not valid UTF-8. The buffer holds at
// least minimumUnits units; its capacity in units goes to *capacityUnits when
// that is given. Answers null for null text or when memory runs out.
std::unique_ptr<wchar_t[]> toWide(const char* text, int* capacityUnits = nullptr, int minimumUnits = 0);
// The same as a string; empty for null text or when memory runs out.
std::wstring toWideString(const char* text);

// Writes the current directory as UTF-8 into buffer (size bytes, terminator
// included). Answers false, with an empty buffer, when it does not fit.
bool getCurrentDirectoryUtf8(char* buffer, int size);

// SetCurrentDirectory for a UTF-8 path; answers the system's result.
bool setCurrentDirectoryUtf8(const char* path);

// LoadLibrary for a UTF-8 module name; null when it cannot be loaded.
HMODULE loadLibraryUtf8(const char* name);

// CreateFile with a UTF-8 path and CreateFileA's other arguments. Answers
// INVALID_HANDLE_VALUE on failure; GetLastError tells why. A failed wide call
// is final (the ANSI function gets the bytes only when they do not convert).
HANDLE createFileUtf8(const char* path, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                      DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

}  // namespace vistrel
