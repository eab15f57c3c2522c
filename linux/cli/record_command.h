// "vistrel record": a recording of a screen area without a window, on the
// same recording run as the window's, until its duration has been recorded
// or the process is asked to stop (Control+C, SIGTERM, SIGHUP), each of
// which finishes the file. SIGUSR1 pauses it and resumes it, on every
// desktop, so that a desktop's own shortcut can drive it.
#pragma once

#include <string>
#include <vector>

namespace vistrel {

// Runs the command on the arguments after "record". Answers the exit status:
// 0 when the file was recorded and finished, 1 when the recording could not
// start, recorded nothing or could not complete its file (a message on
// standard error says which, and where the file stands), 2 for arguments it
// cannot read.
int runRecordCommand(const std::vector<std::string>& arguments);

}  // namespace vistrel
