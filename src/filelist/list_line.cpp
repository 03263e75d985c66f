/*
 * Brings raw list lines into the one form their readers compare. Bytes held elsewhere are copied
 * directly when plain; any other line goes through the string form, which cuts, expands and strips
 * in turn.
 */
#include "filelist/list_line.h"

#include <algorithm>
#include <cstring>

#include "util/text_lines.h"

namespace lomarix {

std::string EntryWord(const std::string& line) {
  std::size_t length = 0;
  while (length < line.size() && length < kEntryWordRead && AboveBlank(line[length])) ++length;
  return line.substr(0, length);
}

void EndAtZero(std::string& line, ZeroByte zero) {
  std::size_t nul = line.find('\0');
  if (nul == std::string::npos) return;
  // Noted before the erase, which takes the newline along: "ab\0cd\n" becomes "ab\n" with
  // kEndsText but "ab" with kEndsLine.
  bool had_end = line.back() == '\n';
  line.erase(nul);
  if (had_end && zero == ZeroByte::kEndsText) line += '\n';
}

void CleanListLine(std::string& line, ZeroByte zero) {
  EndAtZero(line, zero);
  if (line.find('\t') != std::string::npos) ExpandTabs(line);
  if (line.find('\r') != std::string::npos) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  }
}

void CleanListLine(const char* begin, std::size_t length, std::string& line, ZeroByte zero) {
  // Most lines hold no zero byte, no tab and no carriage return but the one of their CRLF.
  std::size_t body = length;
  if (body > 0 && begin[body - 1] == '\n') --body;
  std::size_t text = body;
  // For "ab\r\n" length is 4, body 3 and text 2, giving "ab\n"; a carriage return elsewhere takes
  // the slow path.
  if (text > 0 && begin[text - 1] == '\r') --text;
  bool plain = true;
  for (std::size_t i = 0; i < text && plain; ++i) {
    char c = begin[i];
    plain = c != '\0' && c != '\t' && c != '\r';
  }
  if (plain) {
    line.assign(begin, text);
    if (body < length) line.push_back('\n');
    return;
  }
  line.assign(begin, length);
  CleanListLine(line, zero);
}

std::size_t ListLineReader::NextHead(char (&head)[kLineHeadSize]) {
  std::size_t length = reader_.ReadPieceLength(head, sizeof head);
  // 511 bytes without a newline mean the line may go on; one whose newline is byte 511 is
  // complete, and reading on would swallow the next line.
  if (length + 1 == sizeof head && head[length - 1] != '\n') {
    char rest[kLineHeadSize];
    for (;;) {
      std::size_t got = reader_.ReadPieceLength(rest, sizeof rest);
      if (got == 0 || rest[got - 1] == '\n') break;
    }
  }
  return length;
}

}  // namespace lomarix
