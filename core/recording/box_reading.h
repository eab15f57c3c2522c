// How the main window reads the numbers typed into its boxes (the options'
// boxes are read by their fields, record_option_fields.h). Portable.
#pragma once

#include <cstddef>
#include <string>

namespace vistrel {

// Bytes read from a number box; more than any number worth typing there.
constexpr std::size_t NumberBoxBytes = 63;

// The box as an unsigned decimal number: leading blanks, an optional '+',
// then digits up to the first other character; values beyond int are held
// at int's largest. False when the text does not begin that way (empty, a
// minus sign, letters).
bool readUnsignedBox(const std::string& text, int* value);

// The frame-rate box: true with the new ceiling when the box reads within
// MaxFpsField's range; false leaves the ceiling as it is.
bool frameRateFromBox(const std::string& text, int* maxfps);

// A size box: its number when it reads and is at least minimum, else
// current (the capture width or height the window has now).
int captureDimensionFromBox(const std::string& text, int minimum, int current);

// The smallest capture area the size boxes accept; smaller values leave the
// window as it is.
constexpr int MinimumTypedWidth = 160;
constexpr int MinimumTypedHeight = 120;

}  // namespace vistrel
