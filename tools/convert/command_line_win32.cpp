// utf8Arguments on Windows: the UTF-16 command line split by the system's own
// rules and converted once, at entry, so that every file name the converter
// opens is UTF-8 like the recorder's. An unpaired surrogate becomes U+FFFD;
// such a name cannot be opened through UTF-8 anyway, and the open then says
// so.
#include "tools/convert/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include "system/utf8_conversion.h"

namespace vistrel::convert {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(wideToUtf8Text(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace vistrel::convert
