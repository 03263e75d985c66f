#include "config/config_reader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "config/format_table.h"
#include "config/settings.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr std::size_t kPieceSize = 1024;  // 1023 characters and the zero
// Room for every tab of a 1023-character piece to become 8 blanks, so no line is cut.
constexpr std::size_t kLineCapacity = kPieceSize * 8;

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Word keys: exactly as written, upper case. Returns the value's start or nullptr.
const char* MatchWordKey(const char* line, const char* key) {
  std::size_t length = std::strlen(key);
  return std::strncmp(line, key, length) == 0 ? line + length : nullptr;
}

// Line keys: any letter case.
const char* MatchKeyPrefix(const char* line, const char* key) {
  std::size_t length = std::strlen(key);
  if (std::strlen(line) < length) return nullptr;
  return EqualIgnoringCase(line, key, length) ? line + length : nullptr;
}

std::string Word(const char* value) {
  while (IsWhite(*value)) ++value;
  const char* end = value;
  while (*end != '\0' && !IsWhite(*end)) ++end;
  return std::string(value, end);
}

// A word of at most `digits` decimal digits and nothing else, from `low` to `high`.
bool ReadBoundedNumber(const std::string& word, std::size_t digits, unsigned low, unsigned high,
                       unsigned& number) {
  if (word.empty() || word.size() > digits) return false;
  unsigned value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < low || value > high) return false;
  number = value;
  return true;
}

// The parts of a comma-separated value, up to the first empty part.
std::vector<std::string> SplitAtCommas(const std::string& value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = value.find(',', start);
    std::string part = value.substr(start, comma == std::string::npos ? comma : comma - start);
    if (part.empty()) break;
    parts.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

void AppendToStringList(std::vector<std::string>& list, const std::string& value) {
  for (std::string& part : SplitAtCommas(value)) list.push_back(std::move(part));
}

// A signed decimal number as atoi reads it, wrapping instead of overflowing.
std::uint32_t ReadNumber(const char* text) {
  while (IsWhite(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::uint32_t number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) number = number * 10u + (*text - '0');
  return negative ? 0u - number : number;
}

class Parser {
 public:
  Parser(Settings& settings, FormatTable& formats) : settings_(settings), formats_(formats) {}

  // False when no key takes the line. Sets stop_ after the twentieth terminator.
  bool Take(const char* line);
  bool stop() const { return stop_; }
  std::uint16_t entry_count() const { return entry_count_; }

 private:
  // A one-character setting takes the first character of a word that is there.
  bool SetLetter(char& setting, const char* value) {
    std::string word = Word(value);
    if (word.empty()) return false;
    setting = UpperAscii(word[0]);
    return true;
  }
  // The letter is kept as a yes/no: on for Y, or (`on_unless_n`) for anything but N.
  bool SetFlag(bool& setting, const char* value, bool on_unless_n = false) {
    char letter = '\0';
    if (!SetLetter(letter, value)) return false;
    setting = on_unless_n ? letter != 'N' : letter == 'Y';
    return true;
  }
  bool NewestIsArchive() const {
    return entry_count_ > 0 && formats_.entries[entry_count_ - 1].kind == FormatKind::kArchive;
  }
  FormatEntry* GroupEntry() {
    if (group_ >= entry_count_) return nullptr;
    FormatEntry& entry = formats_.entries[group_];
    return entry.kind == FormatKind::kDescriptionFile ? &entry : nullptr;
  }
  bool AddEntry(const std::string& extension, FormatKind kind, std::uint8_t link) {
    if (extension.empty() || extension.size() > kMaxExtension) return false;
    if (entry_count_ >= kFormatTableSize) return false;
    FormatEntry& entry = formats_.entries[entry_count_++];
    entry.extension = extension;
    entry.kind = kind;
    entry.group_link = link;
    return true;
  }
  bool TakeArchiveText(std::string FormatEntry::*field, const char* value) {
    if (!NewestIsArchive()) return false;
    formats_.entries[entry_count_ - 1].*field = value;
    return true;
  }
  bool TakeFormatExtensions(const char* value);

  Settings& settings_;
  FormatTable& formats_;
  std::uint16_t entry_count_ = 0;
  std::uint16_t group_ = 0;
  bool stop_ = false;
};

bool Parser::TakeFormatExtensions(const char* value) {
  std::vector<std::string> parts = SplitAtCommas(UpperAscii(value));
  group_ = entry_count_;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::uint8_t link = i == 0 ? kNoGroup : static_cast<std::uint8_t>(group_);
    if (!AddEntry(parts[i], FormatKind::kDescriptionFile, link)) return false;
  }
  return true;
}

bool Parser::Take(const char* line) {
  const char* value;
  if ((value = MatchWordKey(line, "TMPDIR=")) != nullptr) {
    std::string word = Word(value);
    if (word.empty()) return true;
    settings_.tmp_dir = PathFromConfig(word);
    AddTrailingBackslash(settings_.tmp_dir);
    settings_.tmp_dir_configured = true;
    return true;
  }
  if ((value = MatchWordKey(line, "BBSFILE=")) != nullptr) {
    std::string word = Word(value);
    if (!word.empty()) settings_.bbs_file = PathFromConfig(word);
    return true;
  }
  if ((value = MatchWordKey(line, "REPORTFILE=")) != nullptr) {
    std::string word = Word(value);
    if (!word.empty()) settings_.report_file = PathFromConfig(word);
    return true;
  }
  if ((value = MatchWordKey(line, "DIZCACHE=")) != nullptr) {
    std::string word = Word(value);
    if (word.empty()) return false;
    settings_.diz_cache = PathFromConfig(word);
    return true;
  }
  if ((value = MatchKeyPrefix(line, "ALTDIZ=")) != nullptr) {
    AppendToStringList(settings_.alt_diz, value);
    return true;
  }
  if ((value = MatchKeyPrefix(line, "EXCEPTFILE=")) != nullptr) {
    if (*value == '\0') {
      settings_.except_patterns.reset();
    } else {
      settings_.except_patterns = SplitAtCommas(UpperAscii(value));
    }
    return true;
  }
  if ((value = MatchWordKey(line, "FILESIZE=")) != nullptr) {
    char letter = '\0';
    if (!SetLetter(letter, value)) return false;
    settings_.file_size = SizeColumnOf(letter);
    return true;
  }
  if ((value = MatchWordKey(line, "FILEDATE=")) != nullptr) {
    return SetFlag(settings_.file_date, value);
  }
  if ((value = MatchWordKey(line, "USERSTRING=")) != nullptr) {
    std::string word = Word(value);
    if (word.size() > kMaxShortText) return false;
    if (!word.empty()) settings_.user_string = word;
    return true;
  }
  if ((value = MatchWordKey(line, "SORTFILES=")) != nullptr) {
    return SetFlag(settings_.sort_files, value);
  }
  if ((value = MatchWordKey(line, "INDEX_CP=")) != nullptr) {
    return SetLetter(settings_.index_cp, value);
  }
  if ((value = MatchWordKey(line, "DIZLEFT=")) != nullptr) {
    return SetFlag(settings_.diz_left, value);
  }
  if ((value = MatchWordKey(line, "CREATEBAKDESC=")) != nullptr) {
    return SetFlag(settings_.create_bak_desc, value, true);
  }
  if ((value = MatchWordKey(line, "ALLIGN=")) != nullptr) {
    while (IsWhite(*value)) ++value;
    if (*value == '\0') return true;
    if (*value < '0' || *value > '9') return false;
    settings_.allign = static_cast<std::uint16_t>(ReadNumber(value));
    return true;
  }
  if ((value = MatchWordKey(line, "BUILTINREAD=")) != nullptr) {
    // A new key, so no old file holds a loose spelling of it: only Y or N, in either case.
    std::string word = UpperAscii(Word(value));
    if (word != "Y" && word != "N") return false;
    settings_.builtin_read = word == "Y";
    return true;
  }
  if ((value = MatchWordKey(line, "WORKERS=")) != nullptr) {
    // 1 to 64: one reads the archives one after the other, as the program always did.
    unsigned count = 0;
    if (!ReadBoundedNumber(Word(value), 2, 1, 64, count)) return false;
    settings_.workers = count;
    return true;
  }
  if ((value = MatchWordKey(line, "TIMELIMIT=")) != nullptr) {
    // Whole seconds from 1 to a day; anything else would either never stop a hung
    // archiver or stop every one.
    unsigned seconds = 0;
    if (!ReadBoundedNumber(Word(value), 5, 1, kMaxTimeLimit, seconds)) return false;
    settings_.time_limit = seconds;
    return true;
  }
  if ((value = MatchWordKey(line, "LOCKWAIT=")) != nullptr) {
    while (IsWhite(*value)) ++value;
    if (*value < '0' || *value > '9') return false;
    settings_.lock_wait = ReadNumber(value);
    return true;
  }
  if ((value = MatchWordKey(line, "HIDESTDOUT=")) != nullptr) {
    return SetFlag(settings_.hide_stdout, value);
  }
  if ((value = MatchWordKey(line, "TERMINATOR=")) != nullptr) {
    std::string word = Word(value);
    if (word.empty() || word.size() > kMaxShortText) return false;
    Terminator terminator;
    terminator.single = word.size() == 1 ? word[0] : '\0';
    terminator.text = std::move(word);
    settings_.terminators.push_back(std::move(terminator));
    if (settings_.terminators.size() >= kMaxTerminators) stop_ = true;
    return true;
  }
  if ((value = MatchWordKey(line, "ARCHIVE=")) != nullptr) {
    return AddEntry(Word(value), FormatKind::kArchive, kNoGroup);
  }
  if ((value = MatchKeyPrefix(line, "UNPACKER=")) != nullptr) {
    return TakeArchiveText(&FormatEntry::unpacker, value);
  }
  if ((value = MatchKeyPrefix(line, "PACKER=")) != nullptr) {
    return TakeArchiveText(&FormatEntry::packer, value);
  }
  if ((value = MatchKeyPrefix(line, "EXTRACT=")) != nullptr) {
    return TakeArchiveText(&FormatEntry::extract, value);
  }
  if ((value = MatchKeyPrefix(line, "ADD=")) != nullptr) {
    return TakeArchiveText(&FormatEntry::add, value);
  }
  if ((value = MatchKeyPrefix(line, "F_EXT=")) != nullptr) {
    return TakeFormatExtensions(value);
  }
  FormatEntry* group = GroupEntry();
  if ((value = MatchKeyPrefix(line, "F_SIZE=")) != nullptr && group != nullptr) {
    group->f_size = static_cast<std::uint8_t>(ReadNumber(value));
    return true;
  }
  if ((value = MatchKeyPrefix(line, "F_SEEK=")) != nullptr && group != nullptr) {
    group->f_seek = static_cast<std::int32_t>(ReadNumber(value));
    return true;
  }
  if ((value = MatchKeyPrefix(line, "F_BEGIN=")) != nullptr && group != nullptr) {
    AppendToStringList(group->f_begin, value);
    return true;
  }
  if ((value = MatchKeyPrefix(line, "F_END=")) != nullptr && group != nullptr) {
    AppendToStringList(group->f_end, value);
    return true;
  }
  if ((value = MatchKeyPrefix(line, "F_CP=")) != nullptr && group != nullptr) {
    group->f_cp = UpperAscii(*value);
    return true;
  }
  return false;
}

}  // namespace

ConfigResult ParseConfiguration(LineReader& reader, Settings& settings, FormatTable& formats) {
  ConfigResult result;
  settings.terminators.clear();
  settings.user_string.clear();
  Parser parser(settings, formats);
  std::vector<char> line(kLineCapacity);
  while (reader.ReadPiece(line.data(), kPieceSize)) {
    CutAtComment(line.data());
    ExpandTabs(line.data(), line.size());
    TrimTrailingWhitespace(line.data());
    if (line[0] == '\0') continue;
    if (!parser.Take(line.data())) {
      result.status = ConfigStatus::kBadLine;
      result.bad_line = line.data();
      return result;
    }
    if (parser.stop()) {
      result.notice = line.data();
      break;
    }
  }
  formats.count = parser.entry_count();
  if (formats.count == 0) {
    result.status = ConfigStatus::kNoFormat;
    return result;
  }
  for (std::uint16_t i = 0; i < formats.count; ++i) {
    FormatEntry& entry = formats.entries[i];
    if (entry.kind == FormatKind::kArchive && entry.unpacker.empty()) entry.unpacker = entry.packer;
  }
  return result;
}

bool ReadConfiguration(const std::string& path, Settings& settings, FormatTable& formats) {
  LineReader reader;
  if (!reader.Open(path, FileMode::kText)) return false;
  ConfigResult result = ParseConfiguration(reader, settings, formats);
  if (!result.notice.empty()) std::printf("Error in lomarix.cfg:\n%s\n", result.notice.c_str());
  if (result.status == ConfigStatus::kBadLine) {
    std::printf("Error in lomarix.cfg:\n%s\n", result.bad_line.c_str());
    // Straight to the platform's exit: the run state that core holds is built on the
    // configuration, so this folder stays below core.
    platform::ExitProcess(1);
  }
  return result.status == ConfigStatus::kOk;
}

}  // namespace lomarix
