// The UTF-8 layer under Wine: the UTF-8 test, the conversion buffers, and
// real files and directories with non-ASCII names reached through the wide
// and (with the family override) the ANSI functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "system/utf8_win32.h"
#include "system/wide_path_buffer.h"
#include "system/windows_family.h"
#include "tests/windows/support/scratch_directory.h"
#include "windows/support/unique_handle.h"

namespace vistrel {
namespace {

// Tests the choice between wide and ANSI calls from the bottom up: the byte test that decides, the
// buffers that convert, then files, directories and modules reached through both. Created files
// are looked up with wide Windows functions called directly, so a conversion mistake cannot cancel
// itself out. The family override and the current directory belong to the whole process, so tests
// that change them put them back through the fixture, a guard or by hand.
struct Utf8Case {
  const char* name;
  const char* text;
  bool passes;
};

TEST(NeedsWideApi, AcceptsOnlyCompleteSequencesAndAtLeastOne) {
  // A text passes when it holds at least one multi-byte sequence and each byte above 7F belongs to
  // a complete one. So C3 A9 passes, while C3 A9 E9 fails because the last byte starts a sequence
  // that never ends.
  const Utf8Case cases[] = {
      {"empty", "", false},
      {"ascii", "records\\a.gif", false},
      {"two-byte e acute", "\xC3\xA9", true},
      {"e acute inside ascii", "C:\\r\xC3\xA9sum\xC3\xA9.gif", true},
      {"three-byte euro", "\xE2\x82\xAC", true},
      {"four-byte emoji", "\xF0\x9F\x98\x80", true},
      {"lone ansi e acute", "\xE9", false},
      {"ansi e acute inside ascii", "r\xE9sum\xE9", false},
      {"lone continuation", "\x80", false},
      {"two-byte lead at end", "a\xC3", false},
      {"three-byte cut after two", "\xE2\x82", false},
      {"four-byte cut after three", "\xF0\x9F\x98", false},
      {"lead followed by ascii",
       "\xC3"
       "a",
       false},
      {"valid then invalid", "\xC3\xA9\xE9", false},
      {"overlong lead C0", "\xC0\x80", false},
      {"overlong lead C1", "\xC1\xBF", false},
      {"five-byte lead F8", "\xF8\x88\x80\x80\x80", false},
      {"byte FF", "\xFF", false},
      // The test looks at lead and continuation bytes only; the strict
      // conversion is what rejects an overlong three-byte form.
      {"overlong three-byte form", "\xE0\x80\x80", true},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(needsWideApi(c.text), c.passes) << c.name;
  EXPECT_FALSE(needsWideApi(nullptr));
}

TEST(WidePathBuffer, UsesTheLocalBufferBelowAThousandUnitsAndTheHeapFromThere) {
  WidePathBuffer buffer;
  const std::string justLocal(998, 'a');  // 999 units with the terminator
  ASSERT_TRUE(buffer.convert(justLocal.c_str()));
  EXPECT_FALSE(buffer.isOnHeap());
  EXPECT_EQ(std::wstring(buffer.get()), std::wstring(998, L'a'));

  std::string firstOnHeap(997, 'a');
  firstOnHeap += "\xC3\xA9\xC3\xA9";  // 999 characters, 1000 units
  ASSERT_TRUE(buffer.convert(firstOnHeap.c_str()));
  EXPECT_TRUE(buffer.isOnHeap());
  EXPECT_EQ(std::wstring(buffer.get()), std::wstring(997, L'a') + L"\u00e9\u00e9");

  // The same object is used again on purpose: after a long text a short one returns to the local
  // buffer, so isOnHeap speaks of the latest conversion only.
  ASSERT_TRUE(buffer.convert("\xC3\xA9"));
  EXPECT_FALSE(buffer.isOnHeap());
  EXPECT_EQ(std::wstring(buffer.get()), L"\u00e9");
}

TEST(WidePathBuffer, RejectsInvalidUtf8) {
  WidePathBuffer buffer;
  EXPECT_FALSE(buffer.convert("\xE9"));
  // needsWideApi lets this form through, so the refusal has to come from the conversion itself.
  EXPECT_FALSE(buffer.convert("\xE0\x80\x80"));
  // Long enough to pass the local buffer's limit, so the refusal is checked for large texts as
  // well.
  const std::string longInvalid = std::string(2000, 'a') + "\xC3";
  EXPECT_FALSE(buffer.convert(longInvalid.c_str()));
}

TEST(ToWide, ConvertsUtf8AndFallsBackToTheAnsiCodePage) {
  int capacity = 0;
  auto wide = toWide("r\xC3\xA9sum\xE2\x82\xAC", &capacity);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::wstring(wide.get()), L"r\u00e9sum\u20ac");
  // The text is 9 bytes, 10 with its terminator, though only 6 characters; at least 128 units must
  // be spare beyond that.
  EXPECT_GE(capacity, 10 + 128);

  auto empty = toWide("", &capacity);
  // Empty text gives a real, empty string; a null result is kept for a null argument and for
  // failure.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], L'\0');

  // The third argument asks for a least capacity, far above the 6 units this text needs.
  auto sized = toWide("a.gif", &capacity, 4095);
  ASSERT_NE(sized, nullptr);
  EXPECT_GE(capacity, 4095);
  EXPECT_EQ(std::wstring(sized.get()), L"a.gif");

  EXPECT_EQ(toWide(nullptr), nullptr);

  // Checked only here so that the cases above, which do not depend on the code page, run
  // everywhere.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << " is not Western";
  auto ansi = toWide("r\xE9sum\xE9");
  ASSERT_NE(ansi, nullptr);
  EXPECT_EQ(std::wstring(ansi.get()), L"r\u00e9sum\u00e9");
}

// A file made through createFileUtf8 is looked for under the UTF-16 name the
// wide or the ANSI path should have given it.
struct CreateCase {
  const char* name;
  bool ntFamily;
  const char* utf8Name;
  const wchar_t* expectedName;
};

class Utf8FileSystem : public ::testing::Test {
 protected:
  // Clears the forced family even after a failed ASSERT, which leaves the test body at once.
  void TearDown() override { overrideNtFamilyForTesting(std::nullopt); }
  ScratchDirectory scratch_;
};

TEST_F(Utf8FileSystem, CreateFileTakesTheWidePathOnlyForUtf8OnNtFamilySystems) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << " is not Western";
  const CreateCase cases[] = {
      {"ascii", true, "plain.txt", L"plain.txt"},
      {"utf-8 goes wide", true, "\xC3\xA9t\xC3\xA9.txt", L"\u00e9t\u00e9.txt"},
      {"ansi byte goes to the ansi function", true, "caf\xE9.txt", L"caf\u00e9.txt"},
      {"utf-8 on an older system is read as ansi", false, "na\xC3\xAFve.txt", L"na\u00c3\u00afve.txt"},
      {"ascii on an older system", false, "old.txt", L"old.txt"},
  };
  for (const CreateCase& c : cases) {
    overrideNtFamilyForTesting(c.ntFamily);
    // The path is judged as a whole: one E9 in the name sends the folder part through the ANSI
    // function too. The expected names therefore rely on the scratch folder's own path reading the
    // same both ways, as ASCII does.
    const std::string path = scratch_.utf8() + "\\" + c.utf8Name;
    // CREATE_NEW refuses a file that already exists, so each case has to create its own.
    UniqueFile file(
        createFileUtf8(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << c.name << ": error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "x", 1, &written, nullptr)) << c.name;
    file.reset();
    const std::wstring expected = scratch_.wide() + L"\\" + c.expectedName;
    EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
  }
}

// The same bytes read as ANSI name another file, which a second attempt
// would create beside the busy one.
TEST_F(Utf8FileSystem, CreateFileKeepsTheWideFailureOfABusyFile) {
  const std::wstring widePath = scratch_.wide() + L"\\\u00e9t\u00e9.gif";
  const std::string utf8Path = scratch_.utf8() + "\\\xC3\xA9t\xC3\xA9.gif";
  // The holder shares reading only, so a second open for writing has to fail while it lives.
  UniqueFile holder(CreateFileW(widePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder.valid());
  UniqueFile second(createFileUtf8(utf8Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  // Taken at once, since later Windows calls may overwrite the last error.
  const DWORD error = GetLastError();
  EXPECT_FALSE(second.valid());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // A retry through the ANSI function would read each C3 A9 as two characters, create a second
  // file under that name and make the count 2.
  int files = 0;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((scratch_.wide() + L"\\*").c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    // The search also returns "." and "..", which are directories and so are left out.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ++files;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  EXPECT_EQ(files, 1);
}

TEST_F(Utf8FileSystem, CreateFileReachesPathsOfMoreThanAThousandUnits) {
  // Nested folders named with e acute, about 1200 units in all; the long path
  // prefix (backslash, backslash, question mark, backslash) lifts the usual
  // length limit of the wide functions.
  std::wstring widePath = L"\\\\?\\" + scratch_.wide();
  std::string utf8Path = "\\\\?\\" + scratch_.utf8();
  // Each level adds 101 units, the backslash and 100 letters, but 201 bytes in UTF-8. The name
  // stays within the length a single path component may have; only the whole path is long.
  const std::wstring wideFolder = std::wstring(100, L'\u00e9');
  std::string utf8Folder;
  for (int i = 0; i < 100; ++i) utf8Folder += "\xC3\xA9";
  while (widePath.size() < 1200) {
    widePath += L"\\" + wideFolder;
    utf8Path += "\\" + utf8Folder;
    // CreateDirectoryW makes just the last folder of a path, so each level must exist before the
    // next is added.
    ASSERT_TRUE(CreateDirectoryW(widePath.c_str(), nullptr)) << GetLastError();
  }
  widePath += L"\\\u00e9.bin";
  utf8Path += "\\\xC3\xA9.bin";
  UniqueFile file(
      createFileUtf8(utf8Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.valid()) << GetLastError();
  file.reset();
  EXPECT_NE(GetFileAttributesW(widePath.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Utf8FileSystem, CurrentDirectoryRoundTripsThroughUtf8) {
  const std::wstring wideFolder = scratch_.wide() + L"\\d\u00e9j\u00e0";
  ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr));
  const std::string utf8Folder = scratch_.utf8() + "\\d\xC3\xA9j\xC3\xA0";

  // The current directory is shared by the whole process, so a change left behind would reach
  // later tests.
  CurrentDirectoryGuard restore;
  ASSERT_TRUE(setCurrentDirectoryUtf8(utf8Folder.c_str()));
  char buffer[2048];
  ASSERT_TRUE(getCurrentDirectoryUtf8(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), utf8Folder);

  // Filled beforehand so that the empty string seen afterwards is the function's doing: on failure
  // the caller gets no path cut short and no old contents.
  char tooSmall[8] = "garbage";
  EXPECT_FALSE(getCurrentDirectoryUtf8(tooSmall, sizeof tooSmall));
  EXPECT_EQ(tooSmall[0], '\0');

  EXPECT_FALSE(setCurrentDirectoryUtf8((scratch_.utf8() + "\\missing\xC3\xA9").c_str()));
}

TEST_F(Utf8FileSystem, OlderSystemsUseTheAnsiCurrentDirectory) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << " is not Western";
  const std::wstring wideFolder = scratch_.wide() + L"\\caf\u00e9";
  ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr));
  CurrentDirectoryGuard restore;
  overrideNtFamilyForTesting(false);
  // The UTF-8 spelling is read byte for byte in the ANSI code page, where it
  // names a folder that does not exist; the ANSI spelling finds it.
  EXPECT_FALSE(setCurrentDirectoryUtf8((scratch_.utf8() + "\\caf\xC3\xA9").c_str()));
  ASSERT_TRUE(setCurrentDirectoryUtf8((scratch_.utf8() + "\\caf\xE9").c_str()));
  char buffer[2048];
  ASSERT_TRUE(getCurrentDirectoryUtf8(buffer, sizeof buffer));
  // The answer comes back in ANSI bytes, with the accented letter as the single byte E9, so it can
  // be passed to setCurrentDirectoryUtf8 again under the same family.
  EXPECT_EQ(std::string(buffer), scratch_.utf8() + "\\caf\xE9");
}

// The classic save dialog leaves the chosen folder as the current directory;
// the scratch folder must still go away with everything in it.
TEST(ScratchDirectoryHelper, RemovesItselfWhileItOrASubfolderIsTheCurrentDirectory) {
  for (bool inSubfolder : {false, true}) {
    // Declared outside the inner block so that the scratch folder is removed first, while the
    // current directory is still inside it. Putting the guard inside, after scratch, would restore
    // the directory earlier and leave nothing to test.
    CurrentDirectoryGuard restore;
    std::wstring folder;
    {
      ScratchDirectory scratch;
      folder = scratch.wide();
      std::wstring current = folder;
      if (inSubfolder) {
        current += L"\\inner";
        ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
      }
      ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
    }
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << inSubfolder;
  }
}

TEST(LoadLibraryUtf8, LoadsSystemModulesOnBothFamiliesAndAnswersNullForMissingOnes) {
  for (bool ntFamily : {true, false}) {
    overrideNtFamilyForTesting(ntFamily);
    HMODULE shell = loadLibraryUtf8("shell32.dll");
    EXPECT_NE(shell, nullptr) << ntFamily;
    // Windows counts loads, so each successful one is paired with one FreeLibrary.
    if (shell != nullptr) FreeLibrary(shell);
    // The accented letter is valid UTF-8, so this name also covers the non-ASCII route, not just a
    // missing ASCII name.
    EXPECT_EQ(loadLibraryUtf8("no-such-module-\xC3\xA9.dll"), nullptr) << ntFamily;
  }
  // This test has no fixture to clear the override. The loop uses only EXPECT checks, which do not
  // return early, so a failed check still gets here.
  overrideNtFamilyForTesting(std::nullopt);
}

}  // namespace
}  // namespace vistrel
