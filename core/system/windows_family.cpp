// The NT-family test, with the override that tests use.
#include "system/windows_family.h"

#include <windows.h>

namespace vistrel {

namespace {

std::optional<bool> forcedAnswer;

}  // namespace

bool isNtFamily() {
  if (forcedAnswer) return *forcedAnswer;
  return (GetVersion() & 0x80000000u) == 0;
}

void overrideNtFamilyForTesting(std::optional<bool> answer) { forcedAnswer = answer; }

}  // namespace vistrel
