// What "vistrel --help" prints.
#pragma once

namespace vistrel {

extern const char* const HelpText;

}  // namespace vistrel
