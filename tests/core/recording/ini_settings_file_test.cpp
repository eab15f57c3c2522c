// The portable settings file: the table of sample files every reader must
// agree on, and how writing keeps what the file already holds.
#include "recording/ini_settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "raster/pixel_bitmap.h"
#include "tests/core/recording/settings_samples.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// Owns a folder for one test's files and removes it when the scope ends, also after a failed
// ASSERT. It must not be copied, as each copy's destructor would remove the same folder.
class ScratchFolder {
 public:
  ScratchFolder() {
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      path_ = base / ("vistrel-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                      std::to_string(attempt));
      // create_directory returns false for a folder that is already there, so the next number is
      // tried; other failures throw, which also ends the loop.
      if (fs::create_directory(path_)) break;
    }
  }
  ~ScratchFolder() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Binary mode keeps line ends byte for byte. The temporary stream is closed at the end of the
// statement, so the file can be read right after.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(IniSettingsFile, ReadsEverySampleAsTheProfileFunctionsDo) {
  for (const SettingsSample& sample : settingsSamples()) {
    ScratchFolder scratch;
    const std::string path = scratch.file("vistrel.ini");
    // A sample without file text stands for a missing file: none is created, and the reader is
    // still given the path.
    if (sample.file) writeFile(path, sample.file);
    expectSampleRead(IniSettingsFile(path), sample);
  }
}

TEST(IniSettingsFile, NumbersBeyondIntAreHeldNotWrapped) {
  constexpr int Largest = std::numeric_limits<int>::max();
  constexpr int Smallest = std::numeric_limits<int>::min();
  EXPECT_EQ(parseProfileInt("2147483647"), Largest);
  EXPECT_EQ(parseProfileInt("2147483648"), Largest);
  // This is 2^32 + 5, which would come out as 5 if it were cut to 32 bits.
  EXPECT_EQ(parseProfileInt("4294967301"), Largest);
  EXPECT_EQ(parseProfileInt("99999999999"), Largest);
  EXPECT_EQ(parseProfileInt("99999999999999999999999999999"), Largest);
  EXPECT_EQ(parseProfileInt("0xFFFFFFFFF"), Largest);
  EXPECT_EQ(parseProfileInt("-2147483648"), Smallest);
  EXPECT_EQ(parseProfileInt("-2147483649"), Smallest);
  EXPECT_EQ(parseProfileInt("-99999999999"), Smallest);
  // Blanks, the sign and the 0x prefix are read in that order and the z ends the number:
  // hexadecimal 10 is 16, then negated.
  EXPECT_EQ(parseProfileInt("  -0x10z"), -16);
  EXPECT_EQ(parseProfileInt("-"), 0);
}

TEST(IniSettingsFile, WritesNewKeysInOrderIntoANewFileAndFolder) {
  ScratchFolder scratch;
  const IniSettingsFile settings(scratch.file("config/vistrel/vistrel.ini"));
  // Neither folder of the path exists yet, so this first write has to create both. The keys saved
  // afterwards follow in the order they are written.
  ASSERT_TRUE(settings.writeText(SettingsKey::LastFile, "/home/me/clip.gif"));
  RecordingRun run([](int, int) { return std::unique_ptr<PixelBitmap>(); });
  run.maxfps = 12;
  run.options.prefs = RecordPrefs::TitleFrame | RecordPrefs::AutoStop;
  run.options.titlems = 2500;
  run.options.gifloopcnt = 3;
  // Saving writes the number as it stands. It is held to its range on loading, which is why the
  // file shows -40 and the loaded options do not.
  run.options.stopafter = -40;
  run.options.title = "A title";
  ASSERT_TRUE(saveSettings(settings, WindowPlacement{-5, 10, 635, 490}, run));
  EXPECT_EQ(readFile(settings.path()),
            "[vistrel]\nlastfn=/home/me/clip.gif\nwnd_r=-5 10 635 490\nmaxfps=12\nprefs=65\ntitlems=2500\n"
            "gifloopcnt=3\nstopafter=-40\ntitle=A title\n");

  RecordingRun back([](int, int) { return std::unique_ptr<PixelBitmap>(); });
  loadSettings(settings, back);
  EXPECT_EQ(back.maxfps, 12);
  EXPECT_EQ(back.options.prefs, RecordPrefs::TitleFrame | RecordPrefs::AutoStop);
  EXPECT_EQ(back.options.titlems, 2500);
  EXPECT_EQ(back.options.gifloopcnt, 3);
  // Below its range, the stop time is read as its shortest.
  EXPECT_EQ(back.options.stopafter, StopAfterField.minimum);
  EXPECT_EQ(back.options.title, "A title");
  WindowPlacement placement;
  ASSERT_TRUE(loadWindowPlacement(settings, &placement));
  EXPECT_EQ(formatWindowPlacement(placement), "-5 10 635 490");
  EXPECT_EQ(loadLastFile(settings), "/home/me/clip.gif");
}

TEST(IniSettingsFile, RewritingKeepsOtherLinesTheirOrderAndLineEnds) {
  ScratchFolder scratch;
  const std::string path = scratch.file("vistrel.ini");
  writeFile(path,
            "; kept comment\r\n[other]\r\nmaxfps=5\r\n[Vistrel]\r\nMaxFps = 9\r\ntitle=x\r\n\r\n[later]\r\na=1\r\n");
  const IniSettingsFile settings(path);
  // Section and key are matched without regard to case, and the maxfps under [other] is left
  // alone. The prefs key written next is new, so it goes after the section's last filled line,
  // before the blank one, with the file's own line ends.
  ASSERT_TRUE(settings.writeInt(SettingsKey::MaxFps, 20));
  ASSERT_TRUE(settings.writeInt(SettingsKey::Prefs, 4));
  EXPECT_EQ(readFile(path),
            "; kept "
            "comment\r\n[other]\r\nmaxfps=5\r\n[Vistrel]\r\nmaxfps=20\r\ntitle=x\r\nprefs=4\r\n\r\n[later]\r\na=1\r\n");
  EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST(IniSettingsFile, AddsTheSectionAfterWhatTheFileHolds) {
  ScratchFolder scratch;
  const std::string path = scratch.file("vistrel.ini");
  // The last line has no line end, so the writer must supply one, or the new section header would
  // be glued to x=1.
  writeFile(path, "[other]\nx=1");
  ASSERT_TRUE(IniSettingsFile(path).writeInt(SettingsKey::MaxFps, 10));
  EXPECT_EQ(readFile(path), "[other]\nx=1\n[vistrel]\nmaxfps=10\n");
}

TEST(IniSettingsFile, LeavesAReadOnlyFileAloneAndSaysSo) {
  ScratchFolder scratch;
  const std::string path = scratch.file("vistrel.ini");
  writeFile(path, "[vistrel]\nmaxfps=9\n");
  // Only the file loses its write permission, not its folder. On POSIX systems renaming a new file
  // over it would still succeed, so the refusal has to come from looking at the file itself.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const IniSettingsFile settings(path);
  RecordingRun run([](int, int) { return std::unique_ptr<PixelBitmap>(); });
  EXPECT_FALSE(saveSettings(settings, WindowPlacement{0, 0, 200, 200}, run));
  EXPECT_EQ(readFile(path), "[vistrel]\nmaxfps=9\n");
  EXPECT_FALSE(fs::exists(path + ".new"));
}

// Values the file already holds need no write: saving them into a file that
// cannot be written loses nothing, and only a changed one is lost.
TEST(IniSettingsFile, AReadOnlyFileLosesOnlyWhatChanged) {
  ScratchFolder scratch;
  const std::string path = scratch.file("vistrel.ini");
  const IniSettingsFile settings(path);
  RecordingRun run([](int, int) { return std::unique_ptr<PixelBitmap>(); });
  // The two spaces must survive the round trip, or the second save would see a changed title and
  // need a write.
  run.options.title = "Quarterly  figures";
  const WindowPlacement placement{10, 20, 400, 300};
  ASSERT_TRUE(saveSettings(settings, placement, run));
  const std::string saved = readFile(path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(saveSettings(settings, placement, run));
  // One changed value is enough to make the whole save report failure.
  run.maxfps = 12;
  EXPECT_FALSE(saveSettings(settings, placement, run));
  EXPECT_EQ(readFile(path), saved);
}

}  // namespace
}  // namespace vistrel
