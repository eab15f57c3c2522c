// Opening GIF files from UTF-8 paths on Windows: the wide open on NT-family
// systems, the narrow open on older ones.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "gif/gif_anim_writer.h"
#include "winsupport/windows_family.h"

namespace vistrel {
namespace {

// Checks that beginGifAnim creates its file under the right name when given a UTF-8 path, on
// either branch of the Windows family check. Each test builds a path in the temporary folder,
// writes a GIF without frames through beginGifAnim and endGifAnim, and then looks for the file by
// that path and deletes it.
std::wstring temporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder, length);
}

// The length -1 makes the first call count the terminating zero as well, so one byte is removed at
// the end: "a" needs 2 bytes and leaves 1.
std::string toUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), bytes, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(bytes) - 1);
  return result;
}

bool fileStartsWithGif(const std::wstring& path) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  char header[6] = {};
  const bool ok = std::fread(header, 1, 6, file) == 6 && std::string(header, 6) == "GIF89a";
  std::fclose(file);
  return ok;
}

// The destructor lifts the override even when a failed ASSERT leaves the test early, so later
// tests see the real system again.
struct FamilyOverride {
  explicit FamilyOverride(bool ntFamily) { overrideNtFamilyForTesting(ntFamily); }
  ~FamilyOverride() { overrideNtFamilyForTesting(std::nullopt); }
};

TEST(OpenGifFileWin32, NtFamilyOpensUtf8NamesThroughWideCharacters) {
  const std::wstring path = temporaryFolder() + L"vistrel-\u00E9t\u00E9-\u65E5\u672C-\u20AC.gif";
  auto writer = beginGifAnim(toUtf8(path).c_str(), 4, 4, GifTransparencyOff);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(endGifAnim(std::move(writer)));
  // The file is looked up by its wide name, so a name garbled on the way would not be found.
  EXPECT_TRUE(fileStartsWithGif(path));
  _wremove(path.c_str());
}

TEST(OpenGifFileWin32, OlderSystemsAndInvalidUtf8UseTheNarrowOpen) {
  const std::wstring path = temporaryFolder() + L"vistrel-narrow-open.gif";
  {
    // Lasts to the end of this block; the invalid name below is tried without the override.
    FamilyOverride older(false);
    auto writer = beginGifAnim(toUtf8(path).c_str(), 4, 4, GifTransparencyOff);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(endGifAnim(std::move(writer)));
    EXPECT_TRUE(fileStartsWithGif(path));
    _wremove(path.c_str());
  }
  // Bytes that are not UTF-8 go to the narrow open as they are.
  const std::string invalid = toUtf8(temporaryFolder()) + "vistrel-\xC3-invalid.gif";
  // The byte C3 opens a two-byte character, but a hyphen follows it, so the path is not valid
  // UTF-8.
  auto writer = beginGifAnim(invalid.c_str(), 4, 4, GifTransparencyOff);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(endGifAnim(std::move(writer)));
  // Removing the file by the same narrow bytes succeeds only if it was created under them.
  EXPECT_EQ(std::remove(invalid.c_str()), 0);
}

}  // namespace
}  // namespace vistrel
