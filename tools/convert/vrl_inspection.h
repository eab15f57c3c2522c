// The converter's modes that look into a capture stream rather than convert
// it: --info (a summary, with any damage) and --frames (every frame as a PNG
// for a person to look at).
#pragma once

namespace vistrel::convert {

// Runs --info IN.vrl or --frames DIR IN.vrl when the command line asks for
// one of them, answering the exit status; -1 for any other command line.
int runVrlInspection(int argc, char** argv);

}  // namespace vistrel::convert
