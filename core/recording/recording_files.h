// Which files a recording can be written to: the type list the save dialog
// offers and the output a file name selects. Portable.
#pragma once

#include <string>

namespace vistrel {

// The chooser's filter list, the type that lastfn already has first: pairs
// of label and pattern, each ended by a NUL byte, the whole ended by one more
// NUL (filter.data() is handed over as it is). defaultExtension is the
// first type's extension without its dot.
struct FileTypeList {
  std::string filter;
  std::string defaultExtension;
};
FileTypeList buildFileTypeList(const std::string& lastfn);

enum class OutputKind { None, Gif, Stream };

// Gif for names ending in ".gif", Stream for ".vrl" (any case; the name
// must be longer than the extension); None otherwise.
OutputKind outputKindFor(const std::string& path);

}  // namespace vistrel
