// How the main window and the insert dialog read the numbers typed into
// their boxes. Portable.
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

// The frame-rate box: true with the new ceiling when the box reads as a
// number other than 0; false leaves the ceiling as it is.
bool frameRateFromBox(const std::string& text, int* maxfps);

// A size box: its number when it reads and is at least minimum, else
// current (the capture width or height the window has now).
int captureDimensionFromBox(const std::string& text, int minimum, int current);

// The smallest capture area the size boxes accept; smaller values leave the
// window as it is.
constexpr int MinimumTypedWidth = 160;
constexpr int MinimumTypedHeight = 120;

// The box as a decimal number (blanks, a sign, digits with at most one point,
// an exponent): the longest such start of the text; 0 when there is none.
double readDecimalBox(const std::string& text);

// Seconds as typed, in whole milliseconds truncated toward zero and held to
// the range of int. A product within a hair of a whole number is taken as
// that number, so that "2.3" gives 2300 and not the 2299 that its binary
// form would truncate to.
int millisecondsFromBox(const std::string& text);

// The insert dialog's darkening: the number as typed, at most 1.0; a
// negative value stays negative (it selects the plain background).
double alphaFromBox(const std::string& text);

}  // namespace vistrel
