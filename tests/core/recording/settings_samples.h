// Settings files as people and other programs leave them, and what the
// recorder must read from each. Every settings reader is tested against the
// same table, so that one vistrel.ini means the same on every system.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording/settings_store.h"

namespace vistrel {

struct SettingsSample {
  const char* name;
  const char* file;  // nullptr: there is no file
  const char* key;
  bool number;           // readInt, else readText
  const char* fallback;  // as text; a number's is parsed with std::stoi
  const char* expected;
};

inline const std::vector<SettingsSample>& settingsSamples() {
  static const std::vector<SettingsSample> samples = {
      {"plain number", "[vistrel]\nmaxfps=12\nprefs=9\n", "maxfps", true, "8", "12"},
      {"plain text", "[vistrel]\ntitle=Hello\n", "title", false, "", "Hello"},
      {"no file", nullptr, "maxfps", true, "8", "8"},
      {"no such key", "[vistrel]\nprefs=9\n", "maxfps", true, "8", "8"},
      {"key in another section", "[other]\nmaxfps=5\n[vistrel]\nprefs=3\n", "maxfps", true, "8", "8"},
      {"after another section", "[other]\nmaxfps=5\n[vistrel]\nprefs=3\n", "prefs", true, "0", "3"},
      {"names in any case, blanks around", "[ Vistrel ]\r\n  MaxFPS = 15  \r\n", "maxfps", true, "8", "15"},
      {"text without its blanks, CR LF", "[vistrel]\r\ntitle =  spaced out  \r\n", "title", false, "", "spaced out"},
      {"leading number counts", "[vistrel]\nmaxfps=20fps\n", "maxfps", true, "8", "20"},
      {"number and unit", "[vistrel]\ntitlems=1500 ms\n", "titlems", true, "1750", "1500"},
      {"negative", "[vistrel]\nstopafter=-40\n", "stopafter", true, "0", "-40"},
      {"plus sign", "[vistrel]\nmaxfps=+7\n", "maxfps", true, "8", "7"},
      {"hexadecimal", "[vistrel]\nprefs=0x1c\n", "prefs", true, "0", "28"},
      {"no digits", "[vistrel]\nmaxfps=abc\n", "maxfps", true, "8", "0"},
      {"empty number", "[vistrel]\nprefs=\n", "prefs", true, "5", "5"},
      {"empty text", "[vistrel]\ntitle=\n", "title", false, "kept", ""},
      {"line without equals", "[vistrel]\ntitlems\n", "titlems", true, "1750", "1750"},
      {"first of repeated keys", "[vistrel]\nmaxfps=5\nmaxfps=6\n", "maxfps", true, "8", "5"},
      {"commented line", "[vistrel]\n;maxfps=5\nmaxfps=6\n", "maxfps", true, "8", "6"},
      {"double quotes", "[vistrel]\ntitle=\"quoted text\"\n", "title", false, "", "quoted text"},
      {"single quotes", "[vistrel]\ntitle='single'\n", "title", false, "", "single"},
      {"unmatched quote", "[vistrel]\ntitle=\"open\n", "title", false, "", "\"open"},
      {"UTF-8 text", "[vistrel]\ntitle=caf\xC3\xA9 \xE5\xBD\x95\xE5\xB1\x8F\n", "title", false, "",
       "caf\xC3\xA9 \xE5\xBD\x95\xE5\xB1\x8F"},
      {"window rectangle", "[vistrel]\nwnd_r=10 20 650 500\n", "wnd_r", false, "", "10 20 650 500"},
      {"no final line end", "[vistrel]\nmaxfps=11", "maxfps", true, "8", "11"},
      // Numbers beyond 32 bits are held at int's ends, not wrapped.
      {"beyond int", "[vistrel]\ntitlems=99999999999\n", "titlems", true, "1750", "2147483647"},
      {"just beyond int", "[vistrel]\nmaxfps=2147483648\n", "maxfps", true, "8", "2147483647"},
      {"a wrap away from 5", "[vistrel]\nmaxfps=4294967301\n", "maxfps", true, "8", "2147483647"},
      {"below int", "[vistrel]\nstopafter=-99999999999\n", "stopafter", true, "0", "-2147483648"},
  };
  return samples;
}

// Checks that settings, over a file holding sample.file (or none), reads
// what the sample expects.
inline void expectSampleRead(const SettingsStore& settings, const SettingsSample& sample) {
  if (sample.number) {
    EXPECT_EQ(settings.readInt(sample.key, std::stoi(sample.fallback)), std::stoi(sample.expected)) << sample.name;
  } else {
    EXPECT_EQ(settings.readText(sample.key, sample.fallback, 4095), sample.expected) << sample.name;
  }
}

}  // namespace vistrel
