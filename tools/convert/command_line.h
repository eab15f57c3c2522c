// The converter's command line as UTF-8 strings, whatever the system hands
// the program.
#pragma once

#include <string>
#include <vector>

namespace vistrel::convert {

// Every argument, the program's name first, as UTF-8. On Windows they are
// taken from the UTF-16 command line rather than from argv, whose ANSI
// conversion loses names outside the ANSI code page; elsewhere argv already
// is UTF-8 (or whatever bytes the file names are) and is copied as it is.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace vistrel::convert
