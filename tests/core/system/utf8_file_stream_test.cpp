// openFileUtf8 under Wine: files written and read back through it, looked for
// on disk under the UTF-16 name the wide open (NT family) or the narrow open
// (older systems, invalid UTF-8) should have given them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/utf8_file_stream.h"
#include "system/windows_family.h"
#include "tests/windows/support/scratch_directory.h"

namespace vistrel {
namespace {

// Line ends, a Control-Z and a NUL: a text-mode open would change or stop at
// them.
const std::string Contents("GIF89a\r\n\n\x1A\0tail", 16);

// Reads to the end and closes the file, so the caller must not use the handle again. Appending by
// length keeps the NUL in Contents. A read error ends the loop as the end of the file does and
// shows up as a difference in the bytes.
std::string readAll(std::FILE* file) {
  std::string bytes;
  char buffer[256];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

bool writeAll(std::FILE* file, const std::string& bytes) {
  // The result is kept in a variable so that fclose runs even after a short write. A failing
  // fclose counts too, since buffered bytes may reach the disk only then.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

class OpenFileUtf8 : public ::testing::Test {
 protected:
  // This runs even when an ASSERT leaves the test early, so a forced family does not carry over
  // into the next test.
  void TearDown() override { overrideNtFamilyForTesting(std::nullopt); }
  ScratchDirectory scratch_;
};

struct OpenCase {
  const char* name;
  bool ntFamily;
  const char* utf8Name;
  // The name the bytes must turn into: C3 AF is the single character U+00EF when read as UTF-8,
  // but U+00C3 U+00AF when read byte by byte in code page 1252.
  const wchar_t* nameOnDisk;
};

TEST_F(OpenFileUtf8, WritesAndReadsBinaryFilesUnderTheNameEachFamilyGives) {
  // The names expected from the narrow open hold only where bytes such as E9 and C3 have their
  // code page 1252 meaning.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << " is not Western";
  const OpenCase cases[] = {
      {"ascii", true, "plain.gif", L"plain.gif"},
      {"utf-8 opens wide", true, "\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xE2\x82\xAC.gif",
       L"\u00e9t\u00e9-\u65e5\u672c-\u20ac.gif"},
      {"four-byte sequence opens wide", true, "\xF0\x9F\x98\x80.vrl", L"\U0001F600.vrl"},
      {"invalid utf-8 goes to the narrow open", true, "caf\xE9.raw", L"caf\u00e9.raw"},
      {"utf-8 on an older system is read as ansi", false, "na\xC3\xAFve.gif", L"na\u00c3\u00afve.gif"},
      {"ascii on an older system", false, "old.gif", L"old.gif"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    overrideNtFamilyForTesting(c.ntFamily);
    const std::string path = scratch_.utf8() + "\\" + c.utf8Name;
    const std::wstring widePath = scratch_.wide() + L"\\" + c.nameOnDisk;

    std::FILE* written = openFileUtf8(path.c_str(), "wb");
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(writeAll(written, Contents));
    // Opened by its UTF-16 name without openFileUtf8, so a wrong name cannot go unnoticed by being
    // wrong the same way twice.
    std::FILE* onDisk = _wfopen(widePath.c_str(), L"rb");
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(readAll(onDisk), Contents);

    std::FILE* read = openFileUtf8(path.c_str(), "rb");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(readAll(read), Contents);

    // "wb" truncates what is there.
    written = openFileUtf8(path.c_str(), "wb");
    ASSERT_NE(written, nullptr);
    // One byte over the earlier sixteen: anything left of them would show in the comparison.
    ASSERT_TRUE(writeAll(written, "x"));
    onDisk = _wfopen(widePath.c_str(), L"rb");
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(readAll(onDisk), "x");
  }
}

TEST_F(OpenFileUtf8, AnswersNullForWhatCannotBeOpenedOnBothFamilies) {
  for (bool ntFamily : {true, false}) {
    SCOPED_TRACE(ntFamily ? "nt family" : "older system");
    overrideNtFamilyForTesting(ntFamily);
    EXPECT_EQ(openFileUtf8((scratch_.utf8() + "\\missing-\xC3\xA9.vrl").c_str(), "rb"), nullptr);
    // Mode "wb" creates a file but not the folder it should go in.
    EXPECT_EQ(openFileUtf8((scratch_.utf8() + "\\no-folder-\xC3\xA9\\out.gif").c_str(), "wb"), nullptr);
    EXPECT_EQ(openFileUtf8(nullptr, "rb"), nullptr);
    EXPECT_EQ(openFileUtf8((scratch_.utf8() + "\\x.gif").c_str(), nullptr), nullptr);
  }
}

}  // namespace
}  // namespace vistrel
