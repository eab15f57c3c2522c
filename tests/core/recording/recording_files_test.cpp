// The save dialog's type list and the output a chosen name selects.
#include "recording/recording_files.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Checks how a file name's extension decides the order of the dialog's type list, the default
// extension and the kind of output. The filter strings hold embedded zero bytes, so the length is
// given explicitly; without it the string would end at the first zero. Here that is 18 + 6 + 22 +
// 6 bytes for the four parts with their terminators, plus the closing zero: 53.
const std::string GifFirst("GIF files (*.gif)\0*.gif\0Vistrel files (*.vrl)\0*.vrl\0\0", 53);
const std::string VrlFirst("Vistrel files (*.vrl)\0*.vrl\0GIF files (*.gif)\0*.gif\0\0", 53);

struct TypeListCase {
  const char* lastfn;
  const std::string* filter;
  const char* defaultExtension;
};

TEST(FileTypeList, PutsTheTypeOfTheLastFileFirst) {
  const TypeListCase cases[] = {
      {"", &GifFirst, "gif"},
      {"C:\\rec\\clip.gif", &GifFirst, "gif"},
      {"C:\\rec\\clip.vrl", &VrlFirst, "vrl"},
      {"clip.VRL", &VrlFirst, "vrl"},
      {"a.vrl", &VrlFirst, "vrl"},
      // The name must be longer than the extension.
      {".vrl", &GifFirst, "gif"},
      {"clip.vrl.txt", &GifFirst, "gif"},
      // Names under 3 bytes prefer nothing.
      {"rl", &GifFirst, "gif"},
      {"l", &GifFirst, "gif"},
  };
  for (const TypeListCase& c : cases) {
    const FileTypeList list = buildFileTypeList(c.lastfn);
    // std::string comparison covers the full length, so a missing or extra zero byte at the end
    // fails too.
    EXPECT_EQ(list.filter, *c.filter) << c.lastfn;
    EXPECT_EQ(list.defaultExtension, c.defaultExtension) << c.lastfn;
  }
}

TEST(OutputKind, FollowsTheExtensionInAnyCase) {
  const struct {
    const char* path;
    OutputKind kind;
  } cases[] = {
      {"C:\\rec\\clip.gif", OutputKind::Gif},
      {"CLIP.GIF", OutputKind::Gif},
      {"x.Gif", OutputKind::Gif},
      {"/tmp/a.vrl", OutputKind::Stream},
      {"a.VrL", OutputKind::Stream},
      {"clip.gif.txt", OutputKind::None},
      {".gif", OutputKind::None},
      {"gif", OutputKind::None},
      {"clip.gifx", OutputKind::None},
      {"clip", OutputKind::None},
      {"", OutputKind::None},
      {"clip.vrl ", OutputKind::None},
  };
  // The extension must be the very end of the name with something before it: "clip.vrl " with its
  // trailing space and a bare ".gif" both select nothing.
  for (const auto& c : cases) EXPECT_EQ(outputKindFor(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace vistrel
