// Which family of Windows the program runs on. Windows only.
#pragma once

#include <optional>

namespace vistrel {

// True on NT-family systems (the high bit of GetVersion clear). Only there are
// the wide-character functions, overlapped file writes and deferred window
// positioning used; other systems take the ANSI and synchronous paths.
bool isNtFamily();

// Lets tests run the older systems' paths under an NT-family Wine: a value
// forces the answer, nullopt returns to asking the system.
void overrideNtFamilyForTesting(std::optional<bool> answer);

}  // namespace vistrel
