// utf8Arguments on Windows: the UTF-16 command line split by the system's own
// rules and converted once, at entry, so that every file name the converter
// opens is UTF-8 like the recorder's.
#include "tools/convert/command_line.h"

#include <windows.h>

#include <shellapi.h>

namespace vistrel::convert {
namespace {

// An unpaired surrogate becomes U+FFFD; such a name cannot be opened through
// UTF-8 anyway, and the open then says so.
std::string toUtf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
  converted.resize(static_cast<std::size_t>(bytes) - 1);
  return converted;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace vistrel::convert
