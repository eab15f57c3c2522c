// What the run does when a file cannot be opened or written and when memory
// runs short: it refuses to start, or stops and says where the file stands,
// and it never crashes or leaves an output open.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "recording/recording_run.h"
#include "system/utf8_file_stream.h"
#include "tests/core/capture_stream/memory_sink.h"
#include "tests/core/recording/run_fixture.h"

namespace vistrel {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

testing::Picture noisePicture(std::uint32_t n) {
  return [n](int x, int y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ n * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<Pixel>(0xFF000000u | h);
  };
}

void expectNothingOpen(const RecordingRun& run) {
  EXPECT_EQ(run.state, RecorderState::Stopped);
  EXPECT_FALSE(run.gifOpen());
  EXPECT_FALSE(run.streamOpen());
  EXPECT_FALSE(run.captureBitmap);
}

std::unique_ptr<PixelBitmap> noBitmap(int, int) { return nullptr; }
std::unique_ptr<PixelBitmap> pixellessBitmap(int, int) { return std::make_unique<MemoryBitmap>(0, 0, 4); }
std::unique_ptr<PixelBitmap> throwingFactory(int, int) { throw std::bad_alloc(); }

TEST(RecordingRunRefusal, NamesTheFileAndTheReason) {
  const std::string folder = (std::filesystem::temp_directory_path() / "vistrel-app-test-missing-folder").string();
#ifdef _WIN32
  const std::string noSuchFolder = systemErrorText(ERROR_PATH_NOT_FOUND) + ".";
#else
  const std::string noSuchFolder = systemErrorText(ENOENT) + ".";
#endif
  const struct {
    const char* name;
    std::string lastfn;
    FrameBitmapFactory factory;
    std::string reason;
    bool fileMayExist;
  } cases[] = {
      // The system's reason follows the path.
      {"gif in a missing folder", folder + "/clip.gif", testing::memoryBitmap, "\" for writing: " + noSuchFolder,
       false},
      {"stream in a missing folder", folder + "/clip.vrl", testing::memoryBitmap, "\" for writing: " + noSuchFolder,
       false},
      {"text file", testing::temporaryPath("clip.gif.txt"), testing::memoryBitmap, "ends neither in .gif nor in .vrl",
       false},
      {"no extension", testing::temporaryPath("clip"), testing::memoryBitmap, "ends neither in .gif nor in .vrl",
       false},
      {"no capture bitmap", testing::temporaryPath("nomemory.gif"), noBitmap, "memory", false},
      {"capture bitmap without pixels", testing::temporaryPath("nopixels.vrl"), pixellessBitmap, "memory", false},
      {"factory throwing", testing::temporaryPath("throwing.gif"), throwingFactory, "memory", false},
  };
  for (const auto& c : cases) {
    RecordingRun run(c.factory);
    run.lastfn = c.lastfn;
    const RunProblem problem = run.start(640, 480, 1000);
    EXPECT_TRUE(problem.any) << c.name;
    EXPECT_TRUE(contains(problem.message, "\"" + c.lastfn + "\"")) << c.name << ": " << problem.message;
    EXPECT_TRUE(contains(problem.message, c.reason)) << c.name << ": " << problem.message;
    expectNothingOpen(run);
    EXPECT_FALSE(std::filesystem::exists(c.lastfn)) << c.name;
    // Ticks and the end of a recording that never started do nothing.
    testing::ScriptedGrabber grabber;
    for (std::uint32_t t = 1000; t < 6000; t += 30) EXPECT_FALSE(run.captureTick(t, grabber).outputFailed);
    EXPECT_EQ(grabber.grabs, 0);
    EXPECT_FALSE(run.end(6000).any);
  }
}

// Two recordings into one file would interleave their bytes into a file
// neither could finish: the second is refused, saying that the file is busy,
// and the first records on into a file that reads whole.
TEST(RecordingRunRefusal, ASecondWriterOfTheSameFileIsRefusedAndTheFirstFileStaysWhole) {
#ifdef _WIN32
  const std::string busy = openFailureText(ERROR_SHARING_VIOLATION);
#else
  const std::string busy = openFailureText(EBUSY);
#endif
  EXPECT_EQ(busy.find("another program is using it ("), 0u) << busy;
  for (const char* extension : {".gif", ".vrl"}) {
    SCOPED_TRACE(extension);
    const std::string path = testing::temporaryPath(std::string("two-writers") + extension);
    RecordingRun first(testing::memoryBitmap);
    first.lastfn = path;
    ASSERT_FALSE(first.start(64, 48, 1000).any);
    testing::ScriptedGrabber grabber;
    std::uint32_t now = 1000;
    for (int frame = 0; frame < 30; ++frame) {
      if (frame == 15) {
        RecordingRun second(testing::memoryBitmap);
        second.lastfn = path;
        const RunProblem refused = second.start(64, 48, now);
        EXPECT_EQ(refused.message, "Vistrel could not open \"" + path + "\" for writing: " + busy + ".");
        expectNothingOpen(second);
      }
      grabber.picture = noisePicture(static_cast<std::uint32_t>(frame));
      now += 200;
      first.captureTick(now, grabber);
    }
    EXPECT_FALSE(first.end(now).any);
    EXPECT_EQ(grabber.grabs, 15);
    if (std::string(extension) == ".gif") {
      const testing::DecodedGif decoded = testing::decodeGif(path);
      EXPECT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.frames.size(), 15u);
    } else {
      const testing::Walk walk = testing::walkStream(testing::readFileBytes(path));
      EXPECT_EQ(walk.error, "");
      std::size_t frames = 0;
      for (const testing::WalkedGroup& group : walk.groups) frames += group.frames.size();
      EXPECT_EQ(frames, 15u);
    }
    std::remove(path.c_str());
  }
}

class RecordingRunFailure : public testing::RunFixture {
 protected:
  // Ticks with a new picture each frame until a tick answers outputFailed;
  // the tick offset, or 0 when none did.
  std::uint32_t tickUntilFailure(std::uint32_t from, std::uint32_t through) {
    for (std::uint32_t t = from; t <= through; t += 125) {
      grabber.picture = noisePicture(t);
      if (tickAt(t).outputFailed) return t;
    }
    return 0;
  }
};

// A full disk, natively: /dev/full accepts the open and fails every write.
TEST_F(RecordingRunFailure, AFullDiskStopsAGifRecording) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full";
#endif
  // The name must end in .gif; a link to the device gives it one.
  const std::string link = pathFor(".gif");
  std::filesystem::create_symlink("/dev/full", link);
  run.lastfn = link;
  ASSERT_FALSE(run.start(160, 120, now).any);
  startTime = now;
  const std::uint32_t failedAt = tickUntilFailure(3125, 6000);
  ASSERT_NE(failedAt, 0u);
  const RunProblem what = run.outputProblem();
  EXPECT_TRUE(what.any);
  EXPECT_TRUE(contains(what.message, "\"" + link + "\"")) << what.message;
  EXPECT_TRUE(contains(what.message, "writing the file failed")) << what.message;
  const RunProblem where = run.end(now);
  EXPECT_TRUE(where.any);
  EXPECT_TRUE(contains(where.message, "is incomplete")) << where.message;
  EXPECT_FALSE(contains(where.message, what.message)) << "said twice: " << where.message;
  expectNothingOpen(run);
}

TEST_F(RecordingRunFailure, AFullDiskFoundAtTheEndIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full";
#endif
  const struct {
    const char* extension;
    const char* where;
  } cases[] = {{".gif", "is incomplete"}, {".vrl", "holds 0 bytes on disk and not one complete group"}};
  for (const auto& c : cases) {
    const std::string link = pathFor(c.extension);
    std::filesystem::create_symlink("/dev/full", link);
    run.lastfn = link;
    startTime = now;
    ASSERT_FALSE(run.start(64, 48, now).any) << c.extension;
    // One small unchanging frame: nothing reaches the disk before the end.
    tickAt(3125);
    tickAt(3250);
    EXPECT_FALSE(tickAt(3375).outputFailed) << c.extension;
    const RunProblem problem = run.end(now);
    EXPECT_TRUE(problem.any) << c.extension;
    EXPECT_TRUE(contains(problem.message, "could not complete \"" + link + "\"")) << problem.message;
    EXPECT_TRUE(contains(problem.message, c.where)) << problem.message;
  }
}

// A stream whose disk fills 10 bytes into its third group: the group that
// does not fit stops the recording at the first tick after it is written,
// and the account given at the end is the file's own: its size, and the two
// groups that can be read from it.
TEST_F(RecordingRunFailure, AStreamThatLosesBytesStopsTheRecordingAndSaysWhatTheFileHolds) {
  std::vector<std::size_t> groupEnds;
  {
    std::vector<unsigned char> healthy;
    ASSERT_FALSE(start(".vrl").any);
    run.streamWriter =
        CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(healthy), CaptureStreamParameters{64, 48});
    for (std::uint32_t t = 3125; t < 3125 + 125 * 61; t += 125) {
      grabber.picture = noisePicture(t);
      tickAt(t);
    }
    ASSERT_FALSE(run.end(now).any);
    std::size_t end = 0;
    for (const testing::WalkedGroup& group : testing::walkStream(healthy).groups) {
      end += GroupHeaderFixedBytes + 4 * group.delays.size() + group.compressedSize;
      groupEnds.push_back(end);
    }
    ASSERT_GE(groupEnds.size(), 3u);
  }

  ASSERT_FALSE(start(".vrl").any);
  std::vector<unsigned char> bytes;
  const std::size_t full = groupEnds[1] + 10;
  run.streamWriter =
      CaptureStreamWriter::create(std::make_unique<testing::RecordingSink>(bytes, static_cast<std::int64_t>(full)),
                                  CaptureStreamParameters{64, 48});
  // Three groups of a second each; the writer's threads write them in their
  // own time.
  std::uint32_t t = 3125;
  bool failed = false;
  for (int frame = 0; frame < 24 && !failed; ++frame, t += 125) {
    grabber.picture = noisePicture(t);
    failed = tickAt(t).outputFailed;
  }
  if (!failed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.streamWriter->sinkHealth().intact() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    grabber.picture = noisePicture(t);
    failed = tickAt(t).outputFailed;
  }
  EXPECT_TRUE(failed);
  const RunProblem what = run.outputProblem();
  EXPECT_TRUE(contains(what.message, "writing failed: the disk is full (system code 28)")) << what.message;
  const RunProblem where = run.end(now);
  EXPECT_EQ(bytes.size(), full);
  // 16 frames 125 ms apart, the first 125 ms after the countdown.
  EXPECT_EQ(where.message, "\"" + run.lastfn + "\" holds " + std::to_string(full) +
                               " bytes on disk and can be read up to its last complete group: 2 groups of 16 frames "
                               "(2.0 s), its first " +
                               std::to_string(groupEnds[1]) + " bytes.");
}

// A write that fails while in flight, as an asynchronous one does, stops the
// recording at a tick soon after, with no further frame or write needed to
// bring it to light.
TEST_F(RecordingRunFailure, AWriteThatFailsInFlightStopsTheRecordingOnTheNextTick) {
  ASSERT_FALSE(start(".vrl").any);
  std::vector<unsigned char> bytes;
  auto sink = std::make_unique<testing::InFlightSink>(bytes, 100);
  testing::InFlightSink& watched = *sink;
  run.streamWriter = CaptureStreamWriter::create(std::move(sink), CaptureStreamParameters{64, 48});
  // The eighth frame, a second after the countdown, hands the first group
  // to the writer's threads, which may write it before that very tick ends.
  const int groupFrames = 8;
  std::uint32_t t = 3125;
  bool stopped = false;
  for (int frame = 1; frame <= groupFrames; ++frame, t += 125) {
    grabber.picture = noisePicture(t);
    stopped = tickAt(t).outputFailed;
    if (frame < groupFrames) {
      ASSERT_FALSE(stopped) << "before any group was written";
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (watched.flushes == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(watched.flushes, 1);
  // Ticks between frames: the thread may still be between its flush and
  // letting go of the sink on the first of them.
  t -= 125;
  while (!stopped && std::chrono::steady_clock::now() < deadline) {
    stopped = tickAt(t).outputFailed;
    std::this_thread::yield();
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(grabber.grabs, groupFrames);
  EXPECT_EQ(watched.flushes, 1);
  EXPECT_TRUE(contains(run.outputProblem().message, "the disk is full")) << run.outputProblem().message;
  EXPECT_TRUE(contains(run.end(now).message, "holds 100 bytes on disk and not one complete group"));
}

// Memory for the GIF output's picture of what it wrote: an empty picture
// stands for an allocation that failed.
TEST_F(RecordingRunFailure, NoMemoryForTheGifPictureStopsTheRecording) {
  ASSERT_FALSE(start(".gif").any);
  run.gifOutput->previous = std::make_unique<MemoryBitmap>(0, 0, 4);
  EXPECT_FALSE(tickAt(3000).outputFailed);
  EXPECT_TRUE(tickAt(3125).outputFailed);
  const RunProblem what = run.outputProblem();
  EXPECT_TRUE(contains(what.message, "ran out of memory")) << what.message;
  const RunProblem where = run.end(now);
  EXPECT_TRUE(where.any);
  EXPECT_TRUE(contains(where.message, "was completed")) << where.message;
}

TEST_F(RecordingRunFailure, NoMemoryForAnInsertedFrameIsReportedByTheNextTick) {
  ASSERT_FALSE(start(".gif").any);
  tickAt(3125);
  pauseAt(3200);
  ASSERT_TRUE(run.takePauseSnapshot());
  run.gifOutput->previous = std::make_unique<MemoryBitmap>(0, 0, 4);
  run.renderTextFrame("Text", 1000, false, 64, 48, 0.5);
  EXPECT_TRUE(tickAt(3230).outputFailed);
  EXPECT_TRUE(contains(run.outputProblem().message, "ran out of memory"));
  EXPECT_TRUE(run.end(now).any);
  expectNothingOpen(run);
}

// The factory makes the capture bitmap, then has no memory left.
class SnapshotWithoutMemory : public testing::RunFixture {
 protected:
  SnapshotWithoutMemory()
      : RunFixture([this](int width, int height) -> std::unique_ptr<PixelBitmap> {
          if (bitmapsLeft-- <= 0) return nullptr;
          return std::make_unique<MemoryBitmap>(width, height, 4);
        }) {}
  int bitmapsLeft = 1;
};

TEST_F(SnapshotWithoutMemory, IsRefusedAndTheRecordingGoesOn) {
  ASSERT_FALSE(start(".vrl").any);
  tickAt(3125);
  pauseAt(3200);
  EXPECT_FALSE(run.takePauseSnapshot());
  EXPECT_FALSE(run.pauseSnapshot);
  EXPECT_FALSE(tickAt(3230).outputFailed);
  resumeAt(4000);
  tickAt(7125);
  EXPECT_EQ(endAndReadDelays(), (std::vector<int>{125, 125}));
}

// A stop that failed and an end that says where the file stands come as one
// message; the same sentence twice, or a missing one, must not show.
TEST(JoinProblems, SaysEachMessageOnceInOrder) {
  const RunProblem none;
  const RunProblem a{true, "A."};
  const RunProblem b{true, "B."};
  EXPECT_EQ(joinProblems(a, b), "A.\n\nB.");
  EXPECT_EQ(joinProblems(a, a), "A.");
  EXPECT_EQ(joinProblems(none, b), "B.");
  EXPECT_EQ(joinProblems(a, none), "A.");
  EXPECT_EQ(joinProblems(none, none), "");
}

}  // namespace
}  // namespace vistrel
