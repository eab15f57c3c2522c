// The conversions between UTF-8 and UTF-16 under the UTF-8 layer. Windows
// only.
#pragma once

#include <string>

namespace vistrel {

// Whole texts for people (window texts, message boxes, command lines), where
// a sequence that does not convert becomes U+FFFD rather than failing the
// rest: text as UTF-16, and wide text as UTF-8. Empty for empty text and
// when memory runs out.
std::wstring utf8ToWideText(const std::string& text);
std::string wideToUtf8Text(const wchar_t* text);

// Units (terminator included) that the strict UTF-8 conversion of text
// needs; 0 when text is not valid UTF-8.
int strictUtf8Units(const char* text);

// Converts text strictly from UTF-8 (invalid sequences fail instead of
// turning into replacement characters) into capacity units; answers the
// units written, terminator included, or 0 on failure.
int strictUtf8ToWide(const char* text, wchar_t* destination, int capacity);

// The same from the ANSI code page, for text that is not UTF-8.
int ansiToWide(const char* text, wchar_t* destination, int capacity);

// Writes text as UTF-8 into buffer (size bytes, terminator included), cut at
// a character boundary when it does not fit. Answers the bytes written
// without the terminator, or -1, with an empty buffer, when text does not
// convert. Nothing is written when size is below 1.
int wideToUtf8Cut(const wchar_t* text, char* buffer, int size);

// Copies UTF-8 text into buffer the same way.
int copyUtf8Cut(const char* text, char* buffer, int size);

}  // namespace vistrel
