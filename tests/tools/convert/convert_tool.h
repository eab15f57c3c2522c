// Running vistrel-convert from its tests (VISTREL_CONVERT_TOOL names it),
// and finding its partial files: a conversion writes its output beside it,
// under the output's name with more after it, and must leave none behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace vistrel::testing {

inline ToolRun runConvertTool(const std::string& arguments, const std::string& inputPath = "") {
  return runTool(VISTREL_CONVERT_TOOL, arguments, inputPath);
}

inline std::string inQuotes(const std::string& path) { return "\"" + path + "\""; }

// The names in output's folder that begin with output's own name and a dot.
inline std::vector<std::string> partialFilesOf(const std::string& output) {
  const std::filesystem::path path = std::filesystem::u8path(output);
  const std::string prefix = path.filename().u8string() + ".";
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(path.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().u8string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
  }
  return found;
}

}  // namespace vistrel::testing
