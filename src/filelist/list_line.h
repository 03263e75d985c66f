// One line of a list (files.bbs, the previous list, a descript.ion) as every reader of a list
// takes it: the limits of its names, what ends its text, where an entry begins.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "util/text_file.h"

namespace lomarix {

// An entry's first word is a DOS name of at most 13 bytes; 15 are read, so that a longer word
// (a heading) is told from a name.
constexpr std::size_t kMaxListName = 13;
constexpr std::size_t kEntryWordRead = 15;
// With LONGNAMES a name may be as long as the file system's, 255 bytes.
constexpr std::size_t kMaxLongName = 255;
// The column detection looks at the first 511 characters of a line, as the old readers did.
constexpr std::size_t kLineHeadSize = 512;

inline bool AboveBlank(char c) { return static_cast<unsigned char>(c) > 32; }

// An entry line begins with a byte above a blank; every other line continues the entry above.
inline bool IsEntryLine(const std::string& line) { return !line.empty() && AboveBlank(line[0]); }

// The first word of a line, at most kEntryWordRead bytes above a blank.
std::string EntryWord(const std::string& line);

// The end of the line at `at` (behind its newline), or `end`.
inline const char* LineEnd(const char* at, const char* end) {
  const void* newline = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
  return newline == nullptr ? end : static_cast<const char*>(newline) + 1;
}
// The first byte of a line once carriage returns are gone; a zero byte ends the line.
inline char FirstByte(const char* at, const char* end) {
  while (at < end && *at == '\r') ++at;
  return at < end ? *at : '\0';
}

// What a zero byte in a line ends: the whole line, its line end too, or only its text.
enum class ZeroByte { kEndsLine, kEndsText };

// A line as the readers look at it: cut at its first zero byte, tabs expanded at stops of 8,
// carriage returns removed.
void CleanListLine(std::string& line, ZeroByte zero);
// The same for the bytes of one physical line held elsewhere, into `line`.
void CleanListLine(const char* begin, std::size_t length, std::string& line, ZeroByte zero);
// Only the cut at the first zero byte.
void EndAtZero(std::string& line, ZeroByte zero);

// Reads a list line by line.
class ListLineReader {
 public:
  bool Open(const std::string& path, FileMode mode) { return reader_.Open(path, mode); }
  // A list held in memory.
  void OpenMemory(std::string_view data, FileMode mode) { reader_.OpenMemory(data, mode); }
  void Close() { reader_.Close(); }
  // The next whole physical line, however long, with its newline when it has one: a piece of
  // a long description line would otherwise begin with text and be taken for an entry.
  bool Next(std::string& line) { return reader_.ReadLine(line); }
  // The first 511 characters of the next line (fewer when it is shorter), zero-ended; the rest
  // of a longer line is read past, so that its tail is not taken for a line of its own.
  // Returns the length read, which a zero byte in the text hides from strlen; 0 at the end.
  std::size_t NextHead(char (&head)[kLineHeadSize]);

 private:
  LineReader reader_;
};

}  // namespace lomarix
