// The settings file through the system's profile functions under Wine: the
// order the keys are written in, what comes back, and the search for the
// file beside the program.
#include "windows/settings_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/memory_bitmap.h"
#include "recording/ini_settings_file.h"
#include "tests/core/recording/settings_samples.h"
#include "tests/windows/support/scratch_directory.h"

namespace vistrel {
namespace {

// Round trips of settings through the system's profile functions, checked both in the text of the
// ini file and in the values read back. Values set on one RecordingRun go out through saveSettings
// and come back through loadSettings into a fresh run, so nothing left in memory can stand in for
// a stored value. SettingsFile and IniSettingsFile are both used as a SettingsStore, which lets
// one read what the other wrote. The runs get a bitmap factory that answers null, as these tests
// need no pixels.
std::unique_ptr<PixelBitmap> noBitmaps(int, int) { return nullptr; }

// The keys of the file's lines, in file order.
std::vector<std::string> keysInFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> keys;
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t equals = line.find('=');
    // Lines without an equals sign, such as a section header, are skipped. The cut is at the first
    // one, so a value may hold more of them, and the carriage return that binary mode leaves at
    // the line's end falls into the dropped part.
    if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
  }
  return keys;
}

TEST(SettingsFile, SavesTheKeysInTheirOrderAfterLastFile) {
  ScratchDirectory scratch;
  const SettingsFile settings(scratch.utf8() + "\\vistrel.ini");
  // Written before saveSettings, so this key has to come first in the file and the others after
  // it.
  settings.writeText(SettingsKey::LastFile, "C:\\rec\\clip.gif");
  RecordingRun run(noBitmaps);
  run.maxfps = 12;
  run.options.prefs = RecordPrefs::TitleFrame | RecordPrefs::AutoStop;
  run.options.titlems = 2500;
  run.options.gifloopcnt = 3;
  run.options.stopafter = -40;
  run.options.title = "A title";
  saveSettings(settings, WindowPlacement{-5, 10, 635, 490}, run);

  EXPECT_EQ(keysInFile(settings.path()), (std::vector<std::string>{"lastfn", "wnd_r", "maxfps", "prefs", "titlems",
                                                                   "gifloopcnt", "stopafter", "title"}));
  EXPECT_EQ(settings.readText(SettingsKey::WindowRect, "", MaxWindowRectBytes), "-5 10 635 490");
  EXPECT_EQ(settings.readInt(SettingsKey::MaxFps, 0), 12);
  // The file holds -40 as it was set: saving does not limit the value, only loading does.
  EXPECT_EQ(settings.readInt(SettingsKey::StopAfter, 0), -40);

  RecordingRun back(noBitmaps);
  loadSettings(settings, back);
  EXPECT_EQ(back.maxfps, 12);
  EXPECT_EQ(back.options.prefs, RecordPrefs::TitleFrame | RecordPrefs::AutoStop);
  EXPECT_EQ(back.options.titlems, 2500);
  // Below its range, the stop time is read as its shortest.
  EXPECT_EQ(back.options.stopafter, StopAfterField.minimum);
  EXPECT_EQ(back.options.title, "A title");
  EXPECT_EQ(back.options.gifloopcnt, 3);
}

TEST(SettingsFile, MissingKeysKeepTheBuiltInValues) {
  ScratchDirectory scratch;
  const SettingsFile settings(scratch.utf8() + "\\absent.ini");
  RecordingRun run(noBitmaps);
  // With no title in the file, loading must leave this text alone rather than replace it with an
  // empty one.
  run.options.title = "kept";
  loadSettings(settings, run);
  EXPECT_EQ(run.maxfps, MaxFpsField.defaultValue);
  EXPECT_EQ(run.options.prefs, 0u);
  EXPECT_EQ(run.options.titlems, RecordOptions::DefaultTitleMs);
  EXPECT_EQ(run.options.stopafter, RecordOptions::DefaultStopAfterMs);
  EXPECT_EQ(run.options.title, "kept");
  EXPECT_EQ(loadLastFile(settings), "");
  // Reading must not create the file as a side effect.
  EXPECT_EQ(GetFileAttributesA(settings.path().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SettingsFile, KeepsTheLastFilesUtf8BytesAndCutsLongTexts) {
  ScratchDirectory scratch;
  const SettingsFile settings(scratch.utf8() + "\\vistrel.ini");
  // One two-byte and one three-byte UTF-8 character: the name must come back byte for byte,
  // without a conversion through the system's code page.
  const std::string name = "C:\\rec\\caf\xC3\xA9 \xE6\x97\xA5.gif";
  settings.writeText(SettingsKey::LastFile, name);
  EXPECT_EQ(settings.readText(SettingsKey::LastFile, "", RecordingRun::MaxPathBytes), name);
  // Longer than the limit, so the read below must give exactly MaxTitleBytes characters; a
  // terminator is not counted in that limit.
  settings.writeText(SettingsKey::Title, std::string(5000, 'x'));
  EXPECT_EQ(settings.readText(SettingsKey::Title, "", RecordOptions::MaxTitleBytes).size(),
            RecordOptions::MaxTitleBytes);
}

// Binary mode keeps the sample's line endings as given. The stream is a temporary, so the file is
// closed before the caller goes on to read it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The sample table, read through the system's profile functions: what
// Windows (here Wine) makes of each file is what the portable reader must
// make of it too.
TEST(SettingsFile, ReadsEverySampleAsThePortableReaderDoes) {
  for (const SettingsSample& sample : settingsSamples()) {
    // A new directory for each sample: one whose file is null must find no file, not the one of
    // the sample before.
    ScratchDirectory scratch;
    const std::string path = scratch.utf8() + "\\vistrel.ini";
    if (sample.file) writeFile(path, sample.file);
    expectSampleRead(SettingsFile(path), sample);
  }
}

TEST(SettingsFile, ReadsWhatThePortableWriterWroteAndTheOtherWayRound) {
  ScratchDirectory scratch;
  RecordingRun run(noBitmaps);
  run.maxfps = 14;
  run.options.prefs = RecordPrefs::ElapsedTime | RecordPrefs::BigFont;
  run.options.titlems = 900;
  run.options.stopafter = 61000;
  run.options.title = "caf\xC3\xA9";
  // Pass 0 writes with the profile functions and reads with the portable class, pass 1 the other
  // way round. Each pass has its own file name, so the second cannot pass on what the first left
  // behind.
  for (int portableWrites = 0; portableWrites < 2; ++portableWrites) {
    SCOPED_TRACE(portableWrites ? "portable writer" : "profile functions");
    const std::string path = scratch.utf8() + (portableWrites ? "\\portable.ini" : "\\system.ini");
    const SettingsFile system(path);
    const IniSettingsFile portable(path);
    // The two classes differ, so one side is cast to the shared base to give the conditional
    // operator a common type.
    const SettingsStore& writer = portableWrites ? static_cast<const SettingsStore&>(portable) : system;
    const SettingsStore& reader = portableWrites ? static_cast<const SettingsStore&>(system) : portable;
    ASSERT_TRUE(writer.writeText(SettingsKey::LastFile, "C:\\rec\\clip.vrl"));
    ASSERT_TRUE(saveSettings(writer, WindowPlacement{-5, 10, 635, 490}, run));
    RecordingRun back(noBitmaps);
    loadSettings(reader, back);
    EXPECT_EQ(back.options.prefs, run.options.prefs);
    EXPECT_EQ(back.options.titlems, 900);
    EXPECT_EQ(back.options.stopafter, 61000);
    EXPECT_EQ(back.options.title, run.options.title);
    EXPECT_EQ(back.maxfps, 14);
    WindowPlacement placement;
    ASSERT_TRUE(loadWindowPlacement(reader, &placement));
    EXPECT_EQ(formatWindowPlacement(placement), "-5 10 635 490");
    EXPECT_EQ(loadLastFile(reader), "C:\\rec\\clip.vrl");
  }
}

// Wine run by root writes read-only files as the system's owner may, so the
// file that cannot be saved here is one whose folder has gone.
TEST(SettingsFile, AnswersWhenTheFileCannotBeSaved) {
  ScratchDirectory scratch;
  // The folder "gone" is not created, and the profile functions do not create folders, so the
  // write has to fail and saveSettings has to report it.
  const SettingsFile settings(scratch.utf8() + "\\gone\\vistrel.ini");
  RecordingRun run(noBitmaps);
  EXPECT_FALSE(saveSettings(settings, WindowPlacement{0, 0, 200, 200}, run));
}

}  // namespace
}  // namespace vistrel
