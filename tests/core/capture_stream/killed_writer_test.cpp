// A recording process killed with its writer open (SIGKILL, or
// TerminateProcess on Windows), as a crash ends it: the file it leaves holds
// every group the writer had handed over, without the writer ever being
// closed, byte for byte as a finished recording of the same frames begins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "capture_stream/async_file_writer.h"
#include "capture_stream/capture_stream_reader.h"
#include "tests/core/capture_stream/killed_recording.h"
#include "tests/core/capture_stream/memory_sink.h"

namespace vistrel {
namespace {

// The target program, recording into path, until kill().
class RecordingProcess {
 public:
  explicit RecordingProcess(const std::string& path) {
#if defined(_WIN32)
    std::wstring commandLine = L"\"";
    for (const char c : std::string(VISTREL_KILLED_RECORDING_TARGET)) {
      commandLine += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    commandLine += L"\" \"" + std::wstring(path.begin(), path.end()) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process) != 0;
#else
    child = fork();
    if (child == 0) {
      execl(VISTREL_KILLED_RECORDING_TARGET, VISTREL_KILLED_RECORDING_TARGET, path.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    started = child > 0;
#endif
  }
  ~RecordingProcess() {
    if (started) kill();
  }

  bool running() const {
    if (!started) return false;
#if defined(_WIN32)
    return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
#else
    return waitpid(child, nullptr, WNOHANG) == 0;
#endif
  }

  // Ends the process at once, as a crash would; true when it was still
  // running and died of it.
  bool kill() {
    if (!started) return false;
    started = false;
#if defined(_WIN32)
    const bool terminated = TerminateProcess(process.hProcess, 9) != 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return terminated && status == 9;
#else
    ::kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
#endif
  }

 private:
  bool started = false;
#if defined(_WIN32)
  PROCESS_INFORMATION process = {};
#else
  pid_t child = -1;
#endif
};

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int completeGroups(const std::string& path) {
  auto reader = CaptureStreamReader::open(path, ReadOptions{false});
  int groups = 0;
  while (reader->nextGroup()) ++groups;
  return groups;
}

TEST(KilledWriter, TheFileHoldsEveryGroupHandedOverBeforeTheKill) {
  const std::string path = "killed_recording.vrl";
  std::remove(path.c_str());
  {
    RecordingProcess process(path);
    ASSERT_TRUE(process.running()) << "the target did not start";
    // Its groups reach the file while the writer stays open, or never.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (completeGroups(path) < testing::KilledGroups && process.running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(completeGroups(path), testing::KilledGroups) << "the groups handed over did not reach the file";
    ASSERT_TRUE(process.kill()) << "the target was not running until killed";
  }

  // A finished recording of the groups' frames, for comparison.
  std::vector<unsigned char> finished;
  {
    auto writer =
        CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(finished),
                                    CaptureStreamParameters{testing::KilledFrameWidth, testing::KilledFrameHeight});
    testing::addKilledFrames(*writer, testing::KilledGroups * DefaultFramesPerGroup);
    ASSERT_TRUE(writer->finish());
  }
  EXPECT_GT(finished.size(), 3u * WriteBufferBytes) << "the groups should straddle the writer's buffers";
  EXPECT_TRUE(fileBytes(path) == finished) << "the killed recording differs from the finished one";

  auto reader = CaptureStreamReader::open(path);
  std::vector<std::int32_t> delays;
  while (reader->nextGroup()) {
    delays.insert(delays.end(), reader->group().delays.begin(), reader->group().delays.end());
  }
  EXPECT_EQ(reader->stop(), ReadStop::End) << reader->stopMessage();
  ASSERT_EQ(delays.size(), static_cast<std::size_t>(testing::KilledGroups * DefaultFramesPerGroup));
  for (std::size_t i = 0; i < delays.size(); ++i) EXPECT_EQ(delays[i], static_cast<std::int32_t>(i));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vistrel
