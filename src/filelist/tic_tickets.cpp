/*
 * Load turns a directory's tickets into a map from upper-cased file name to description lines, and
 * Describe later copies one entry of it into the caller's buffer. For each candidate, Load reads
 * the text, ParseTicket splits it into fields and Description picks the lines to keep. Describe
 * finds nothing until Load has run, and a further Load adds names without replacing those already
 * held.
 */
#include "filelist/tic_tickets.h"

#include <algorithm>
#include <cstring>

#include "core/run.h"
#include "platform/directory.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// A ticket is a few hundred bytes; anything far larger is no ticket.
constexpr long kMaxTicket = 65536;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && (Blank(text.back()) || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> Ticket::Description() const {
  // Empty lines inside the text stay, those at its end go; if every LDesc line is empty, Desc is
  // used.
  std::vector<std::string> lines = ldesc;
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty() && !desc.empty()) lines.push_back(desc);
  return lines;
}

bool ParseTicket(const std::string& text, Ticket& ticket) {
  ticket = Ticket();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = TrimmedEnd(text.substr(at, end - at));
    at = end + 1;
    std::size_t word = 0;
    while (word < line.size() && !Blank(line[word])) ++word;
    std::string keyword = UpperAscii(line.substr(0, word));
    std::size_t value = word;
    // One blank or tab parts keyword and value; more belong to an LDesc line's indentation.
    if (value < line.size()) ++value;
    // "LDesc", three blanks and "two" give word 5 and value 6, so two blanks of indentation stay
    // in the text.
    std::string rest = value < line.size() ? line.substr(value) : std::string();
    // The first File line with a value wins; an empty one leaves the field open for a later line.
    if (keyword == "FILE" && ticket.file.empty()) {
      std::size_t begin = 0;
      while (begin < rest.size() && Blank(rest[begin])) ++begin;
      ticket.file = rest.substr(begin);
    } else if (keyword == "DESC" && ticket.desc.empty()) {
      ticket.desc = rest;
    } else if (keyword == "LDESC") {
      ticket.ldesc.push_back(rest);
    }
  }
  return !ticket.file.empty();
}

std::size_t TicTickets::Load(const std::string& dir) {
  std::vector<std::string> names = platform::EntriesIn(dir);
  std::sort(names.begin(), names.end());
  std::size_t read = 0;
  std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const std::string& name : names) {
    if (name.size() < 5 || !EqualIgnoringCase(name.substr(name.size() - 4), ".TIC")) continue;
    LineReader reader;
    if (!reader.Open(prefix + name, FileMode::kBytes) || reader.Size() > kMaxTicket) continue;
    std::string text;
    reader.ReadRest(text);
    Ticket ticket;
    if (!ParseTicket(text, ticket)) continue;
    ++read;
    std::vector<std::string> lines = ticket.Description();
    // The ticket is counted but claims no name, so a later one can still describe the file.
    if (lines.empty()) continue;
    // emplace keeps an entry already there, which with the sorted names makes the first ticket
    // win.
    by_name_.emplace(UpperAscii(ticket.file), Held{name, lines});
  }
  return read;
}

std::size_t TicTickets::Describe(const std::string& name, DescriptionBuffer& buffer,
                                 std::string& ticket) const {
  auto found = by_name_.find(UpperAscii(name));
  buffer.line_count = 0;
  if (found == by_name_.end()) return 0;
  ticket = found->second.ticket_name;
  std::size_t used = 0;
  for (const std::string& line : found->second.lines) {
    // "text\n" and a zero each; a line that does not fit is cut, and ends the description.
    std::size_t room = buffer.size() - used;
    if (room < 3) break;
    // With 10 bytes of room, a 12-byte line is cut to 8, and its newline and zero fill the rest.
    std::size_t length = std::min(line.size(), room - 2);
    std::memcpy(buffer.begin() + used, line.data(), length);
    buffer.begin()[used + length] = '\n';
    buffer.begin()[used + length + 1] = '\0';
    used += length + 2;
    ++buffer.line_count;
    if (length < line.size()) break;
  }
  return used;
}

}  // namespace lomarix
