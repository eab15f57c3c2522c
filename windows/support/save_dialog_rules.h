// The save-file chooser's rules for its arguments and the panel template,
// kept apart from the dialogs so that they can be checked on their own.
// Windows only (it builds with the rest of the support layer).
#pragma once

#include <cstddef>
#include <string>

namespace vistrel {

// Turns every "/" into "\" and, in a path that begins with a drive letter
// and ":", collapses every run of "\" after the drive into one.
void normaliseInitialFile(char* path);

// Where the proposed file goes in the shell dialog: the folder before the
// last "\" (empty when there is none) and the name after it.
struct ProposedFile {
  std::string folder;
  std::string name;
};
ProposedFile splitProposedFile(const char* normalisedPath);

// The 1-based index of the first file type in filter (pairs of description
// and pattern, each NUL-terminated, ended by an empty string) whose pattern
// contains extension, compared without regard to ASCII case; 0 when none
// does.
unsigned fileTypeIndexFor(const char* filter, const char* extension);

// The height in dialog units of a dialog template of size bytes (the plain
// or the extended layout), or -1 when it is too short to hold one.
int dialogTemplateHeight(const void* dialogTemplate, std::size_t size);

// The text that reserves the panel's room in the shell dialog: one "." line
// per 8 dialog units of height, at least one, joined by "\n".
std::string panelPlaceholderText(int templateHeight);

}  // namespace vistrel
