// openGifFile for systems whose file names are bytes: the UTF-8 path goes to
// fopen unchanged.
#include "gif/gif_file.h"

namespace vistrel {

std::FILE* openGifFile(const char* utf8Path) { return std::fopen(utf8Path, "wb"); }

}  // namespace vistrel
