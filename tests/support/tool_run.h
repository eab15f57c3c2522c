// Starting a command-line tool from a test and taking what it said. On
// Windows the tool starts straight from a UTF-16 command line, the way
// Windows programs start one another, with no cmd.exe in between to search
// for it; elsewhere through the shell.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <sys/wait.h>
#endif

namespace vistrel {
namespace testing {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and standard error
};

#if defined(_WIN32)
inline std::wstring widened(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  return wide;
}

// tool with arguments (quoted where needed), its standard input read from
// inputPath when one is given, its output into a file beside the test that
// is read back once it has ended.
inline ToolRun runToolWide(const char* tool, const std::wstring& arguments, const std::wstring& inputPath = L"") {
  std::wstring commandLine = L"\"";
  for (const char* c = tool; *c != '\0'; ++c) commandLine += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  commandLine += L"\" " + arguments;
  const std::wstring capture = L"tool-output-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  const HANDLE output = CreateFileW(capture.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    CREATE_ALWAYS, 0, nullptr);
  const HANDLE input =
      CreateFileW(inputPath.empty() ? L"NUL" : inputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                  OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process = {};
  ToolRun run;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    run.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "the tool did not start: error " << GetLastError();
  }
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (std::FILE* file = _wfopen(capture.c_str(), L"rb")) {
    char buffer[512];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) run.output.append(buffer, got);
    std::fclose(file);
  }
  DeleteFileW(capture.c_str());
  return run;
}
#endif

// tool with arguments (quoted where needed, UTF-8), its standard input read
// from inputPath when one is given.
inline ToolRun runTool(const char* tool, const std::string& arguments, const std::string& inputPath = "") {
#if defined(_WIN32)
  return runToolWide(tool, widened(arguments), widened(inputPath));
#else
  std::string command = std::string("\"") + tool + "\" " + arguments + " 2>&1";
  if (!inputPath.empty()) command += " < \"" + inputPath + "\"";
  ToolRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
#endif
}

}  // namespace testing
}  // namespace vistrel
