// utf8Arguments where arguments are bytes: argv is taken as it is.
#include "tools/convert/command_line.h"

namespace vistrel::convert {

std::vector<std::string> utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace vistrel::convert
