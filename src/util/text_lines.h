// Routines that clean one zero-terminated line in place before it is parsed or copied.
#pragma once

#include <cstddef>
#include <string>

namespace lomarix {

// Tabs before the first newline become blanks up to the next stop of 8. The line lives in a
// buffer of `capacity` bytes; expansion stops where the next blank would not fit.
void ExpandTabs(char* line, std::size_t capacity);
// The same for a string, which grows as needed.
void ExpandTabs(std::string& line);
// Ends the line at its first ';' or newline.
void CutAtComment(char* line);
// Removes trailing blanks, tabs and newlines.
void TrimTrailingWhitespace(char* line);
// Removes blanks and tabs before the line end and makes the line end with one newline.
// Needs room for one more character.
void NormalizeLineEnd(char* line);
void RemoveCarriageReturns(char* line);
void TranslateBytes(char* line, const unsigned char* table);
// Removes the terminal escape sequences of ANSI art (ESC [ ... m colours, cursor moves, and
// the two-byte ESC sequences) and any lone ESC, which a web page would show as text.
void StripAnsiEscapes(std::string& line);

// A name as the console may show it: control bytes (below 32, and 127) become '?', so that a
// file named with terminal escape sequences cannot clear or rewrite the sysop's screen. Same
// length, so that the progress columns stay where they are.
std::string ConsoleSafe(std::string text);

// Upper-cases the letters a to z only, as every name comparison of the program does.
char UpperAscii(char c);
std::string UpperAscii(std::string text);
// Compares the first `count` characters ignoring the case of a to z.
bool EqualIgnoringCase(const char* a, const char* b, std::size_t count);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace lomarix
