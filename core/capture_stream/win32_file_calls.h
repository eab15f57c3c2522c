// The system calls under the Windows file writer, gathered so that tests can
// stand in for them (an aborted write, a full disk) while the file itself is
// real. Windows only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "capture_stream/async_file_writer.h"

namespace vistrel {

struct Win32FileCalls {
  BOOL(WINAPI* writeFile)(HANDLE file, LPCVOID data, DWORD length, LPDWORD written, LPOVERLAPPED overlapped);
  BOOL(WINAPI* getOverlappedResult)(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
};

// WriteFile and GetOverlappedResult themselves.
const Win32FileCalls& systemFileCalls();

// AsyncFileWriter::open, with every write and completion check made through
// calls (which must outlive the writer).
std::unique_ptr<AsyncFileWriter> openAsyncFileWriter(const std::string& path, const Win32FileCalls& calls);

}  // namespace vistrel
