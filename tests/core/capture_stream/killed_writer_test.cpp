// A recording process killed with its writer open (SIGKILL, or
// TerminateProcess on Windows), as a crash ends it: the file it leaves holds
// every group that had ended, without the writer ever being closed, byte for
// byte as a finished recording of the same frames begins, so that at any
// frame rate only the last second is lost.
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
  RecordingProcess(const std::string& path, int framesPerSecond, int frames) {
    const std::string rate = std::to_string(framesPerSecond);
    const std::string count = std::to_string(frames);
#if defined(_WIN32)
    std::wstring commandLine = L"\"";
    for (const char c : std::string(VISTREL_KILLED_RECORDING_TARGET)) {
      commandLine += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    const std::string arguments = path + "\" " + rate + " " + count;
    commandLine += L"\" \"" + std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process) != 0;
#else
    child = fork();
    if (child == 0) {
      execl(VISTREL_KILLED_RECORDING_TARGET, VISTREL_KILLED_RECORDING_TARGET, path.c_str(), rate.c_str(), count.c_str(),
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

// The frames of the groups that have ended after count frames: a group ends
// with its twentieth frame or once its delays come nearer to a second than
// another frame would bring them.
int framesInEndedGroups(int count, std::int32_t delay) {
  int ended = 0;
  int inGroup = 0;
  std::int64_t groupMs = 0;
  for (int frame = 0; frame < count; ++frame) {
    ++inGroup;
    groupMs += delay;
    if (inGroup == DefaultFramesPerGroup || 2 * groupMs + delay > 2 * DefaultMaxGroupMs) {
      ended += inGroup;
      inGroup = 0;
      groupMs = 0;
    }
  }
  return ended;
}

TEST(KilledWriter, TheFileHoldsEveryFrameButThoseOfTheLastSecond) {
  struct Case {
    int framesPerSecond;
    int frames;
  };
  // 6 s at 1 frame a second; 3.2 s at 30, whose groups straddle the file
  // writer's buffers.
  const Case cases[] = {{1, 6}, {30, 96}};
  for (const Case& c : cases) {
    const std::string path = "killed_recording_" + std::to_string(c.framesPerSecond) + ".vrl";
    const std::int32_t delay = testing::killedFrameDelay(c.framesPerSecond);
    const int kept = framesInEndedGroups(c.frames, delay);
    ASSERT_LT((c.frames - kept) * delay, 1000) << "the case loses more than a second by design";
    std::remove(path.c_str());

    // A finished recording of the frames that should be kept, for comparison.
    std::vector<unsigned char> finished;
    {
      auto writer =
          CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(finished),
                                      CaptureStreamParameters{testing::KilledFrameWidth, testing::KilledFrameHeight});
      testing::addKilledFrames(*writer, kept, c.framesPerSecond);
      ASSERT_TRUE(writer->finish());
    }
    if (c.framesPerSecond == 30) {
      EXPECT_GT(finished.size(), 3u * WriteBufferBytes) << "the groups should straddle the writer's buffers";
    }

    {
      RecordingProcess process(path, c.framesPerSecond, c.frames);
      ASSERT_TRUE(process.running()) << "the target did not start";
      // Its groups reach the file while the writer stays open, or never.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (fileBytes(path).size() < finished.size() && process.running() &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ASSERT_TRUE(process.kill()) << "the target was not running until killed";
    }
    EXPECT_TRUE(fileBytes(path) == finished)
        << c.framesPerSecond << " fps: the killed recording differs from a finished one of its ended groups";

    auto reader = CaptureStreamReader::open(path);
    std::size_t frames = 0;
    while (reader->nextGroup()) {
      for (const std::int32_t d : reader->group().delays) EXPECT_EQ(d, delay);
      frames += reader->group().delays.size();
    }
    EXPECT_EQ(reader->stop(), ReadStop::End) << reader->stopMessage();
    EXPECT_EQ(frames, static_cast<std::size_t>(kept)) << c.framesPerSecond << " fps";
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace vistrel
