// The converter's mode that looks into a capture stream rather than convert
// it: --info, a summary with any damage and what editing options would keep.
#pragma once

namespace vistrel::convert {

// Runs --info [editing options] IN.vrl when the command line asks for it,
// answering the exit status; -1 for any other command line.
int runVrlInspection(int argc, char** argv);

}  // namespace vistrel::convert
