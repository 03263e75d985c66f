#include "filelist/list_writer.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_step.h"
#include "archive/description_file.h"
#include "core/run.h"
#include "filelist/previous_list.h"
#include "filelist/tic_tickets.h"
#include "platform/files.h"
#include "util/code_tables.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr std::uint16_t kFirstSizeColumn = 14;

std::size_t LineLength(const char* line, const char* end) {
  const void* zero = std::memchr(line, '\0', static_cast<std::size_t>(end - line));
  return zero == nullptr ? static_cast<std::size_t>(end - line)
                         : static_cast<std::size_t>(static_cast<const char*>(zero) - line);
}

std::size_t LeadingBlanks(const char* line, std::size_t length) {
  std::size_t blanks = 0;
  while (blanks < length && line[blanks] == ' ') ++blanks;
  return blanks;
}

// Right-aligned decimal in `width` characters filled with `pad`, a wider number whole.
std::size_t FormatPadded(char* out, unsigned long long value, std::size_t width, char pad) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t length = 0;
  while (length + count < width) out[length++] = pad;
  while (count > 0) out[length++] = digits[--count];
  return length;
}

// As "%*llu".
std::size_t FormatNumber(char* out, unsigned long long value, std::size_t width) {
  return FormatPadded(out, value, width, ' ');
}

// "%02u" for the day and month, "%04u" for the year.
std::size_t FormatDate(char* out, const platform::FileDate& date) {
  auto put = [&](unsigned value, std::size_t digits, std::size_t at) {
    return at + FormatPadded(out + at, value, digits, '0');
  };
  std::size_t at = put(date.day, 2, 0);
  out[at++] = '-';
  at = put(date.month, 2, at);
  out[at++] = '-';
  at = put(date.year, 4, at);
  out[at++] = ' ';
  return at;
}

// The console's name field: the name, padded to 15 characters.
void PrintName(const std::string& stored_name) {
  static const char kBlanks[] = "               ";
  std::string name = ConsoleSafe(stored_name);
  std::fwrite(name.data(), 1, name.size(), stdout);
  if (name.size() < 15) std::fwrite(kBlanks, 1, 15 - name.size(), stdout);
  // A long name is kept apart from what the run says of it.
  if (name.size() >= 15) std::fwrite(kBlanks, 1, 1, stdout);
}

// The description of the file's own format, from a description file read in place or from
// an archive's members: the bytes in the buffer, 0 for none. An archive that could not be
// read was told on the console and in the report, and the old list's entry is taken.
std::size_t DescriptionFromFormat(Run& run, ArchiveStep* archives, const std::string& name,
                                  const FormatEntry& entry) {
  run.description.line_count = 0;
  if (entry.kind == FormatKind::kDescriptionFile) {
    return ReadDescriptionFile(run.description, run.settings.terminators, StartDirPath(run, name),
                               &entry, ListCodePage(run.settings.index_cp, run.settings.index_tie_cp));
  }
  std::size_t bytes = 0;
  if (entry.kind == FormatKind::kArchive && archives != nullptr &&
      archives->Read(name, run.description, bytes) == ArchiveOutcome::kDescribed) {
    return bytes;
  }
  return 0;
}

}  // namespace

ColumnLayout ComputeColumnLayout(Settings& settings) {
  if (settings.allign > 100) settings.allign = 14;
  ColumnLayout layout;
  layout.size_column = kFirstSizeColumn;
  std::uint16_t size_width = settings.file_size == SizeColumn::kBytes       ? 9
                             : settings.file_size == SizeColumn::kKilobytes ? 8
                                                                            : 0;
  std::uint16_t date_width = settings.file_date ? 11 : 0;
  layout.user_string_width = settings.user_string.empty()
                                 ? 0
                                 : static_cast<std::uint16_t>(settings.user_string.size() + 1);
  layout.description_column = static_cast<std::uint16_t>(layout.size_column + size_width +
                                                         date_width + layout.user_string_width);
  if (layout.description_column < settings.allign) {
    std::uint16_t shift = static_cast<std::uint16_t>(settings.allign - layout.description_column);
    layout.size_column = static_cast<std::uint16_t>(layout.size_column + shift);
    layout.description_column = settings.allign;
  }
  return layout;
}

void WriteListEntry(Run& run, TextWriter& list, const EntrySources& sources,
                    const std::string& name) {
  const Settings& settings = run.settings;
  ++run.counters.files;

  // Sizes stay 64-bit: a file above 4 GiB must not be listed with its size cut to 32 bits.
  platform::FileFacts facts;
  if (settings.file_size != SizeColumn::kNone || settings.file_date) {
    facts = sources.area != nullptr ? sources.area->Facts(name)
                                    : platform::GetFileFacts(StartDirPath(run, name));
    if (!facts.opened) {
      facts.size = 0;
      run.report.Unreadable(name);
    }
  }

  PrintName(name);

  // A long name is written whole, a name holding a blank in quotes; what follows keeps its
  // column where the name leaves room, else follows after one blank.
  bool quoted = settings.long_names && name.find(' ') != std::string::npos;
  std::size_t written_name = name.size() + (quoted ? 2 : 0);
  if (quoted) list.Write("\"", 1);
  list.Write(name);
  if (quoted) list.Write("\"", 1);
  long room = static_cast<long>(run.layout.size_column) - 1 - static_cast<long>(written_name);
  list.WriteSpaces(settings.long_names && room <= 0 ? 1 : room);

  char field[64];
  if (settings.file_size == SizeColumn::kBytes) {
    std::size_t length = FormatNumber(field, facts.size, 8);
    field[length++] = ' ';
    list.Write(field, length);
  } else if (settings.file_size == SizeColumn::kKilobytes) {
    std::size_t length = FormatNumber(field, (facts.size + 1023) / 1024, 6);
    field[length++] = 'K';
    field[length++] = ' ';
    list.Write(field, length);
  }
  if (settings.file_date) list.Write(field, FormatDate(field, facts.date));
  if (run.layout.user_string_width != 0) {
    list.Write(settings.user_string);
    list.Write(" ", 1);
  }

  std::uint8_t format = run.formats.Find(name);
  bool written = false;
  DescriptionSource source = DescriptionSource::kNone;
  // The file's ticket, before or after the file's own description as TICFIRST says.
  auto from_ticket = [&] {
    if (written || sources.tickets == nullptr) return;
    std::string ticket;
    std::size_t count = sources.tickets->Describe(name, run.description, ticket);
    if (count == 0) return;
    run.report.NoteMember(ticket);
    WriteDescription(run, list, count);
    std::fputs("Tic", stdout);
    ++run.counters.dized;
    written = true;
    source = DescriptionSource::kTic;
  };
  // The old list's description, where it wins over everything the file itself gives.
  auto from_old_list = [&] {
    if (written || sources.old_list == nullptr) return;
    std::size_t count = sources.old_list->Describe(run, name);
    if (count == 0) return;
    WriteDescription(run, list, count);
    std::fputs("Old", stdout);
    ++run.counters.dized;
    written = true;
    source = DescriptionSource::kOldList;
  };
  if (settings.old_list_first) from_old_list();
  if (settings.tic_first) from_ticket();
  if (!written && format != kNoFormat) {
    std::size_t count =
        DescriptionFromFormat(run, sources.archives, name, run.formats.entries[format]);
    if (count != 0) {
      WriteDescription(run, list, count);
      std::fputs("Ok", stdout);
      ++run.counters.dized;
      written = true;
      source = run.formats.entries[format].kind == FormatKind::kArchive
                   ? DescriptionSource::kArchive
                   : DescriptionSource::kDescriptionFile;
    }
  }
  from_ticket();
  from_old_list();
  if (!written) list.Write("\n", 1);
  std::fputs("\n", stdout);
  run.report.FileListed(name, source);
}

void WriteDescription(Run& run, TextWriter& list, std::size_t byte_count) {
  DescriptionBuffer& buffer = run.description;
  if (byte_count > buffer.size()) byte_count = buffer.size();
  byte_count = AlignDescriptionLeft(buffer, byte_count, run.settings.diz_left);

  // The line count, not the byte count, says how many lines to write: a reader that stopped
  // at a terminator line leaves that line behind the description.
  const char* at = buffer.begin();
  const char* end = at + byte_count;
  // A source that kept no count: every line it left is a description line.
  std::size_t lines = buffer.line_count != 0 ? buffer.line_count : byte_count;
  std::size_t written = 0;
  while (written < lines && at < end) {
    std::size_t length = LineLength(at, end);
    bool lone_newline = length == 1 && at[0] == '\n';
    if (written == 0 || !lone_newline) {
      if (written != 0) list.WriteSpaces(static_cast<long>(run.layout.description_column) - 1);
      list.Write(at, length);
      // Every line must end, or the next entry would be glued onto it.
      if (length == 0 || at[length - 1] != '\n') list.Write("\n", 1);
    }
    ++written;
    at += length + 1;
  }
  if (written == 0) list.Write("\n", 1);
}

std::size_t AlignDescriptionLeft(DescriptionBuffer& buffer, std::size_t byte_count, bool diz_left) {
  char* begin = buffer.begin();
  if (byte_count > buffer.size()) byte_count = buffer.size();
  char* end = begin + byte_count;

  std::size_t common = 0;
  if (!diz_left) {
    // Only an indentation that all lines share goes, so that the relative indentation stays.
    common = 256;
    for (const char* at = begin; at < end && common != 0;) {
      std::size_t length = LineLength(at, end);
      std::size_t blanks = LeadingBlanks(at, length);
      if (blanks < common) common = blanks;
      at += length + 1;
    }
    if (common == 0 || begin == end) return byte_count;
  }

  char* out = begin;
  for (char* at = begin; at < end;) {
    std::size_t length = LineLength(at, end);
    std::size_t blanks = LeadingBlanks(at, length);
    std::size_t skip = diz_left ? blanks : common;
    std::size_t keep = length - skip + (at + length < end ? 1 : 0);
    std::memmove(out, at + skip, keep);
    out += keep;
    at += length + 1;
  }
  return static_cast<std::size_t>(out - begin);
}

}  // namespace lomarix
