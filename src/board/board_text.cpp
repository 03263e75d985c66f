/*
 * Builds a text list in memory, area by area. AppendBoardArea adds one block per area to a shared
 * body and sums its counts into the BoardFields; FinishBoardList then puts the filled header
 * before that body and the totals and footer after it. It has to come last, since a header may
 * name totals that are known only once the areas are counted.
 */
#include "board/board_text.h"

namespace lomarix {

namespace {

const std::string kRule(79, '=');

// The search goes on behind the inserted value, so a value that held the field itself would not be
// replaced again without end.
void Replace(std::string& text, const std::string& field, const std::string& value) {
  for (std::size_t at = text.find(field); at != std::string::npos;
       at = text.find(field, at + value.size())) {
    text.replace(at, field.size(), value);
  }
}

}  // namespace

std::string FillBoardText(const std::string& text, const BoardFields& fields) {
  std::string filled;
  std::size_t at = 0;
  // "a\nb" and "a\nb\n" both give two lines, as a final newline starts no further one; an empty
  // text gives nothing.
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    filled += line + "\r\n";
  }
  Replace(filled, "@DATE@", fields.date);
  Replace(filled, "@AREAS@", std::to_string(fields.areas));
  Replace(filled, "@FILES@", std::to_string(fields.files));
  Replace(filled, "@BYTES@", std::to_string(fields.bytes));
  Replace(filled, "@DAYS@", std::to_string(fields.days));
  return filled;
}

void AppendBoardArea(const AreaListing& area, const std::function<bool(const BoardFile&)>& take,
                     bool empty_areas, std::string& body, BoardFields& fields) {
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  // The area's header carries the counts and stands before the entries, so `take` is asked twice
  // per file and must answer alike both times.
  for (const BoardFile& file : area.files) {
    if (!take(file)) continue;
    ++count;
    bytes += file.size;
  }
  if (count == 0 && !empty_areas) return;
  ++fields.areas;
  fields.files += count;
  fields.bytes += bytes;
  body += "\r\n" + kRule + "\r\n " + area.area.name;
  if (!area.area.description.empty()) body += " - " + area.area.description;
  body += "\r\n " + std::to_string(count) + (count == 1 ? " file, " : " files, ") +
          std::to_string(bytes) + " bytes\r\n" + kRule + "\r\n";
  for (const BoardFile& file : area.files) {
    if (take(file)) body += file.text;
  }
}

std::string FinishBoardList(const std::string& header, std::string body,
                            const std::string& footer, const BoardFields& fields) {
  body.insert(0, FillBoardText(header, fields));
  body += "\r\nTotal: " + std::to_string(fields.areas) + " areas, " +
          std::to_string(fields.files) + " files, " + std::to_string(fields.bytes) +
          " bytes\r\n";
  body += FillBoardText(footer, fields);
  return body;
}

}  // namespace lomarix
