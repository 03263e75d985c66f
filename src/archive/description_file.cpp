#include "archive/description_file.h"

#include <cstdio>
#include <cstring>

#include "core/run.h"
#include "util/code_tables.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// One read takes at most 511 bytes; a longer line comes in pieces.
constexpr std::size_t kPieceSize = 512;
// Room for the worst piece once cleaned: 511 tabs of 8 blanks each, the newline that
// NormalizeLineEnd may add, and the zero.
constexpr std::size_t kCleanedCapacity = 4096;

// Position of the first case-insensitive occurrence of the marker in the line, or -1. The
// line's final newline is counted in its length but never searched.
long FindMarker(const char* line, const std::string& marker) {
  std::size_t length = std::strlen(line);
  std::size_t m = marker.size();
  if (length <= m) return -1;
  for (std::size_t i = 0; i + m < length; ++i) {
    if (EqualIgnoringCase(line + i, marker.data(), m)) return static_cast<long>(i);
  }
  return -1;
}

void CleanLine(char* line, std::size_t capacity, const FormatEntry& entry, bool converted) {
  NormalizeLineEnd(line);
  RemoveCarriageReturns(line);
  if (entry.f_cp == 'W' && !converted) TranslateBytes(line, kCodeTable1251To866);
  ExpandTabs(line, capacity);
}

// The line limit holds for description files of a configured type only.
bool AtLineLimit(const DescriptionBuffer& buffer, const FormatEntry& entry) {
  return entry.kind == FormatKind::kDescriptionFile && buffer.line_count >= entry.f_size;
}

bool IsLoneNewline(const char* line) { return line[0] == '\n' && line[1] == '\0'; }

// The reading itself, over a file or over bytes held in memory alike.
std::size_t ReadDescription(DescriptionBuffer& buffer, const std::vector<Terminator>& terminators,
                            LineReader& reader, const FormatEntry* entry_or_none) {
  const FormatEntry& entry = entry_or_none != nullptr ? *entry_or_none : FormatTable::Cleared();
  bool begun = false;
  bool end_found = false;

  if (entry.f_seek > 0) {
    reader.Seek(entry.f_seek, SEEK_SET);
  } else if (entry.f_seek < 0) {
    reader.Seek(entry.f_seek, SEEK_END);
  }

  char* const begin = buffer.begin();
  std::size_t used = 0;
  char scratch[kCleanedCapacity];
  for (;;) {
    std::size_t room = buffer.size() - used;
    // Near the end of the buffer a line is cleaned aside and kept only when it fits whole.
    bool in_place = room >= kCleanedCapacity;
    char* line = in_place ? begin + used : scratch;
    if (!reader.ReadPiece(line, kPieceSize)) break;
    CleanLine(line, in_place ? room : sizeof scratch, entry, reader.DecodesUtf16());
    if (!in_place) {
      std::size_t length = std::strlen(line);
      if (length + 1 > room) break;
      line = begin + used;
      std::memcpy(line, scratch, length + 1);
    }

    if (buffer.line_count != 0 && IsTerminatorLine(terminators, line)) {
      used += std::strlen(line) + 1;
      break;
    }

    bool take = false;
    if (entry.f_begin.empty() || begun) {
      end_found = CutAtEndMarker(line, entry);
      take = !IsLoneNewline(line);
    } else {
      for (const std::string& marker : entry.f_begin) {
        long at = FindMarker(line, marker);
        if (at < 0) {
          // The line limit also ends the walk: with F_SIZE 0 only the first marker is tried.
          if (AtLineLimit(buffer, entry)) break;
          continue;
        }
        char* rest = line + at + marker.size();
        std::memmove(line, rest, std::strlen(rest) + 1);
        TrimMarkerLead(line);
        begun = true;
        // The empty test comes before the cut: a begin marker directly followed by an end
        // marker still gives an (empty) first line.
        if (!IsLoneNewline(line)) {
          end_found = CutAtEndMarker(line, entry);
          take = true;
        }
        break;
      }
    }
    if (take) {
      used += std::strlen(line) + 1;
      ++buffer.line_count;
    }

    if (end_found) break;
    if (AtLineLimit(buffer, entry)) break;
  }
  reader.Close();
  return used;
}

}  // namespace

std::size_t ReadDescriptionFile(DescriptionBuffer& buffer,
                                const std::vector<Terminator>& terminators, const std::string& path,
                                const FormatEntry* entry,
                                const std::optional<DosCodePage>& list_page) {
  buffer.line_count = 0;
  LineReader reader;
  // Bytes as they stand, but a Ctrl-Z ends the text: DOS editors put one at the end of a
  // file_id.diz, and in the list it would end the file for every text-mode reader.
  if (!reader.Open(path, FileMode::kDescription, list_page)) return 0;
  return ReadDescription(buffer, terminators, reader, entry);
}

std::size_t ReadDescriptionBytes(DescriptionBuffer& buffer,
                                 const std::vector<Terminator>& terminators, std::string_view bytes,
                                 const FormatEntry* entry,
                                 const std::optional<DosCodePage>& list_page) {
  buffer.line_count = 0;
  LineReader reader;
  reader.OpenMemory(bytes, FileMode::kDescription, list_page);
  return ReadDescription(buffer, terminators, reader, entry);
}

bool IsTerminatorLine(const std::vector<Terminator>& terminators, const char* line) {
  if (std::strlen(line) < 2) return false;
  while (*line == ' ') ++line;
  if (std::strlen(line) < 2) return false;
  for (const Terminator& terminator : terminators) {
    if (terminator.single != '\0') {
      const char* at = line;
      while (*at == terminator.single) ++at;
      if (at != line && (*at == '\n' || *at == '\0')) return true;
    } else if (!terminator.text.empty() && std::strstr(line, terminator.text.c_str()) != nullptr) {
      return true;
    }
  }
  return false;
}

bool CutAtEndMarker(char* line, const FormatEntry& entry) {
  for (const std::string& marker : entry.f_end) {
    long at = FindMarker(line, marker);
    if (at < 0) continue;
    line[at] = '\n';
    line[at + 1] = '\0';
    return true;
  }
  return false;
}

void TrimMarkerLead(char* text) {
  std::size_t skip = std::strspn(text, " :.");
  if (skip == 0 || text[skip] == '\0') return;
  std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

}  // namespace lomarix
