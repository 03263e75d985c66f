/*
 * Writes the board as one JSON document and holds the text conversions that the web pages share.
 * JsonArea turns one area into an object as soon as the area is read and counts its new files; the
 * run joins these texts, and WriteBoardJson puts the totals in front of them and the skipped areas
 * and duplicates behind. Names and descriptions pass two steps in a fixed order: first bytes to
 * UTF-8, by BoardUtf8 or AreaText with the page that TextPage picks, then JsonString for quotes
 * and escapes. JsonString checks no encoding, so it relies on the first step.
 */
#include "board/board_json.h"

#include <cstdio>

#include "board/duplicates.h"
#include "board/new_files.h"
#include "index/page_text.h"

namespace lomarix {

namespace {

// The length of the UTF-8 sequence at `at`, 0 when none starts there.
std::size_t Utf8Sequence(const std::string& text, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  // The lead byte alone gives the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
  // only start overlong forms, and from 0xF5 on the code point would pass U+10FFFF, so these give
  // 0.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0                 ? 3
                       : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                     : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  // A single byte at the end of the text has no second byte, so it stands for itself here. The
  // checks below concern only leads of three or four bytes, whose second byte is there by now.
  unsigned char second = static_cast<unsigned char>(text[at + 1 < text.size() ? at + 1 : at]);
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xED && second >= 0xA0) return 0;
  // 0xF0 0x90 starts U+10000, the first code point that needs four bytes; 0xF4 0x8F leads up to
  // U+10FFFF, the last one there is.
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second >= 0x90) return 0;
  return length;
}

// Appends one member. `json` must be finished JSON text: strings come through JsonString, while
// numbers, null and booleans go in bare. The last member of an object needs `comma` false.
void Field(std::string& out, const char* name, const std::string& json, bool comma = true) {
  out += "\"";
  out += name;
  out += "\": ";
  out += json;
  if (comma) out += ", ";
}

}  // namespace

std::string IsoTime(std::int64_t seconds) {
  // Days to a civil date (Howard Hinnant's algorithm), so that no time zone plays a part.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  // The division above rounds down before 1970 too, so the rest lies in 0 to 86399: for -1 the day
  // is -1 and the rest 86399, which is 23:59:59 on 1969-12-31.
  std::int64_t rest = seconds - days * 86400;
  // Days are counted from 0000-03-01, so that a leap day ends its year. For 0 seconds: z 719468,
  // era 4, doe 135080, yoe 369, doy 306, mp 10, hence day 1, month 1 and year 369 + 1600 + 1 =
  // 1970.
  std::int64_t z = days + 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[128];
  // A board writes a time for each file: the common years without the formatter.
  if (year >= 0 && year <= 9999) {
    // Writes exactly two digits, so the value must lie in 0 to 99; the test on the year and the
    // ranges of the other parts see to that.
    auto two = [](char* at, std::int64_t value) {
      at[0] = static_cast<char>('0' + value / 10);
      at[1] = static_cast<char>('0' + value % 10);
    };
    two(text, year / 100);
    two(text + 2, year % 100);
    text[4] = '-';
    two(text + 5, month);
    text[7] = '-';
    two(text + 8, day);
    text[10] = 'T';
    two(text + 11, rest / 3600);
    text[13] = ':';
    two(text + 14, rest / 60 % 60);
    text[16] = ':';
    two(text + 17, rest % 60);
    text[19] = 'Z';
    return std::string(text, 20);
  }
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

// The areas file's own text: UTF-8 as a Linux editor writes it, else the list's code page.
std::string AreaText(const std::string& text, const std::optional<DosCodePage>& page) {
  // A single sequence that is not UTF-8 sends the whole text through BoardUtf8, its valid parts
  // included, since the text is taken to have one encoding. Plain ASCII passes and is returned
  // unchanged.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8Sequence(text, at);
    if (length == 0) return BoardUtf8(text, page);
    at += length;
  }
  return text;
}

// The page of one file's text: the area's, or with INDEX_CP=A the one its bytes tell (none
// for UTF-8, which is then taken as it is).
std::optional<DosCodePage> TextPage(const AreaListing& area, const std::string& bytes) {
  // Guessing needs a page to start from; without one, or without guessing, the area's setting
  // holds for all its files.
  if (!area.guess || !area.page) return area.page;
  switch (GuessTextCode(bytes, *area.page)) {
    case TextCode::kUtf8:
      return std::nullopt;
    case TextCode::k866:
      return DosCodePage::k866;
    case TextCode::k437:
      break;
  }
  return DosCodePage::k437;
}

std::string BoardUtf8(const std::string& text, const std::optional<DosCodePage>& page) {
  if (page) return DosToUtf8(text, *page);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8Sequence(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is passed over, so that a valid sequence right behind a bad byte is still
      // found. A three-byte sequence cut off after two bytes thus gives two U+FFFD.
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string JsonString(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  std::size_t plain = 0;  // where the bytes not yet copied start
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes that need no escape are only passed over; the run that starts at `plain` is copied in
    // one go when an escape is due. Bytes from 0x80 on stay as they are.
    if (byte >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8, plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    }
  }
  // The run behind the last escape, or the whole text when nothing was escaped.
  out.append(utf8, plain, utf8.size() - plain);
  out += '"';
  return out;
}

// The object starts with its indentation and ends without a newline, as the caller joins the
// areas. `new_files` is added to and not reset, so that one counter can run over all areas. The
// files' first_seen must be set before the call.
std::string JsonArea(const AreaListing& area, std::int64_t now, unsigned days,
                     std::size_t& new_files) {
  std::string out = "    {";
  Field(out, "directory", JsonString(BoardUtf8(area.area.dir, std::nullopt)));
  Field(out, "name", JsonString(AreaText(area.area.name, area.page)));
  Field(out, "description", JsonString(AreaText(area.area.description, area.page)));
  Field(out, "list", JsonString(BoardUtf8(area.list_path, std::nullopt)));
  Field(out, "code_page",
        !area.page                         ? std::string("null")
        : *area.page == DosCodePage::k866 ? JsonString("866")
                                           : JsonString("437"));
  Field(out, "file_count", std::to_string(area.files.size()));
  Field(out, "total_size", std::to_string(area.total_size));
  out += "\"files\": [";
  bool first_file = true;
  for (const BoardFile& file : area.files) {
    out += first_file ? "\n      {" : ",\n      {";
    first_file = false;
    bool fresh = IsNewFile(file.first_seen, now, days);
    if (fresh) ++new_files;
    Field(out, "name", JsonString(BoardUtf8(file.name, TextPage(area, file.name))));
    // An entry whose file is not present has neither size nor date, but it keeps its first-seen
    // time and can still count as new.
    Field(out, "size", file.present ? std::to_string(file.size) : "null");
    Field(out, "date", file.present ? JsonString(IsoTime(file.modified)) : "null");
    Field(out, "first_seen", JsonString(IsoTime(file.first_seen)));
    Field(out, "new", fresh ? "true" : "false");
    if (!file.source.empty()) Field(out, "source", JsonString(file.source));
    out += "\"description\": [";
    std::string bytes;
    // The lines are judged together, so that one description cannot end up in two code pages. The
    // name above is judged by itself.
    for (const std::string& line : file.description) bytes += line + "\n";
    const std::optional<DosCodePage> page = TextPage(area, bytes);
    for (std::size_t i = 0; i < file.description.size(); ++i) {
      if (i != 0) out += ", ";
      out += JsonString(BoardUtf8(file.description[i], page));
    }
    out += "]}";
  }
  out += first_file ? "]}" : "\n    ]}";
  return out;
}

std::string WriteBoardJson(const BoardJsonInput& input, std::string area_objects) {
  std::string out = "{\n  ";
  Field(out, "generated", JsonString(IsoTime(input.now)));
  Field(out, "new_days", std::to_string(input.days));
  out += "\"totals\": {";
  Field(out, "areas", std::to_string(input.areas->size()));
  Field(out, "files", std::to_string(input.files));
  Field(out, "bytes", std::to_string(input.bytes));
  Field(out, "new_files", std::to_string(input.new_files), false);
  out += "},\n  \"areas\": [";
  // Must be asked before the insert below, after which the text is no longer empty. It also
  // decides whether the closing bracket stands on its own line.
  bool first_area = area_objects.empty();
  if (!first_area) out += "\n";
  // The areas stay where they are; what comes before them is put in front.
  area_objects.insert(0, out);
  out = std::move(area_objects);
  out += first_area ? "],\n  \"skipped\": [" : "\n  ],\n  \"skipped\": [";
  bool first_skip = true;
  for (const SkippedArea& skip : *input.skipped) {
    out += first_skip ? "\n    {" : ",\n    {";
    first_skip = false;
    Field(out, "directory", JsonString(BoardUtf8(skip.dir, std::nullopt)));
    Field(out, "reason", JsonString(BoardUtf8(skip.reason, std::nullopt)), false);
    out += "}";
  }
  out += first_skip ? "]" : "\n  ]";
  // With a null pointer the member is left out altogether, while a search that found nothing gives
  // two empty arrays.
  if (input.duplicates != nullptr) {
    auto groups = [&](const std::vector<DuplicateGroup>& list, bool content) {
      out += "[";
      bool first_group = true;
      for (const DuplicateGroup& group : list) {
        out += first_group ? "\n      {" : ",\n      {";
        first_group = false;
        if (content) {
          Field(out, "size", std::to_string(group.size));
          Field(out, "sha256", JsonString(group.key));
        } else {
          Field(out, "name", JsonString(BoardUtf8(group.key, std::nullopt)));
        }
        out += "\"files\": [";
        for (std::size_t i = 0; i < group.members.size(); ++i) {
          // Members are indexes into the areas and their files, so input.areas must be the list
          // the duplicates were found in, in the same order.
          const AreaListing& area = (*input.areas)[group.members[i].area];
          out += i == 0 ? "{" : ", {";
          Field(out, "directory", JsonString(BoardUtf8(area.area.dir, std::nullopt)));
          Field(out, "name",
                JsonString(BoardUtf8(area.files[group.members[i].file].name, area.page)), false);
          out += "}";
        }
        out += "]}";
      }
      out += first_group ? "]" : "\n    ]";
    };
    out += ",\n  \"duplicates\": {\n    \"by_content\": ";
    groups(input.duplicates->by_content, true);
    out += ",\n    \"by_name\": ";
    groups(input.duplicates->by_name, false);
    out += "\n  }";
  }
  out += "\n}\n";
  return out;
}

}  // namespace lomarix
