#include "config/config_reader.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "config/format_table.h"
#include "config/settings.h"
#include "platform/process.h"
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

// How a key is found at the start of a line and where its value ends.
enum class Match {
  kWord,  // exactly as written, upper case; the value is one word
  kLine,  // in any letter case; the value is the rest of the cleaned line
};

// What a word key does with an empty word.
enum class Empty { kLeaves, kRefused };

// Where the value goes: the run's settings, new entries of the format table, the newest entry
// when it is an archive, or the first entry of the newest description-file group.
enum class Owner { kSettings, kNewEntries, kNewestArchive, kGroup };

enum class Kind {
  kTempDir,         // a path, given its separator; TMPDIR counts as set
  kPath,            // a path as the configuration writes it
  kWord,            // the word as written, at most `high` characters
  kLetter,          // the word's first character, upper-cased
  kYes,             // on when that letter is Y
  kUnlessNo,        // on unless that letter is N
  kSizeLetter,      // B bytes, K kilobytes, any other letter none
  kYesOrNo,         // only Y or N, in either case
  kNumber,          // digits as atoi reads them, wrapping in the field's width
  kBoundedNumber,   // digits and nothing else, from `low` to `high`
  kSignedNumber,    // a sign and digits as atoi reads them, wrapping in the field's width
  kFirstCharacter,  // the first character of the value, upper-cased, NUL when there is none
  kList,            // comma-separated parts, added to the list
  kPatterns,        // comma-separated upper-cased patterns, replacing the earlier ones
  kTerminator,      // one more terminator; the twentieth ends the reading
  kArchive,         // a new archive entry
  kExtensions,      // a new group of description-file entries
  kText,            // the value as written
};

// One of these says where a value goes; the key's kind says which one it uses. Kinds with a
// place of their own (the patterns, the terminators, new entries) have none.
struct Field {
  constexpr Field() {}
  constexpr Field(std::string Settings::*p) : text(p) {}
  constexpr Field(bool Settings::*p) : flag(p) {}
  constexpr Field(char Settings::*p) : letter(p) {}
  constexpr Field(SizeColumn Settings::*p) : size(p) {}
  constexpr Field(unsigned Settings::*p) : number(p) {}
  constexpr Field(std::uint16_t Settings::*p) : short_number(p) {}
  constexpr Field(std::vector<std::string> Settings::*p) : list(p) {}
  constexpr Field(std::string FormatEntry::*p) : entry_text(p) {}
  constexpr Field(std::uint8_t FormatEntry::*p) : entry_byte(p) {}
  constexpr Field(std::int32_t FormatEntry::*p) : entry_number(p) {}
  constexpr Field(char FormatEntry::*p) : entry_letter(p) {}
  constexpr Field(std::vector<std::string> FormatEntry::*p) : entry_list(p) {}

  std::string Settings::*text = nullptr;
  bool Settings::*flag = nullptr;
  char Settings::*letter = nullptr;
  SizeColumn Settings::*size = nullptr;
  unsigned Settings::*number = nullptr;
  std::uint16_t Settings::*short_number = nullptr;
  std::vector<std::string> Settings::*list = nullptr;
  std::string FormatEntry::*entry_text = nullptr;
  std::uint8_t FormatEntry::*entry_byte = nullptr;
  std::int32_t FormatEntry::*entry_number = nullptr;
  char FormatEntry::*entry_letter = nullptr;
  std::vector<std::string> FormatEntry::*entry_list = nullptr;
};

struct Key {
  const char* name;  // with its "="
  Match match;
  Kind kind;
  Empty empty;  // word keys only
  unsigned low;
  unsigned high;
  Owner owner;
  Field field;
};

static_assert(std::is_same<decltype(Settings::lock_wait), unsigned>::value,
              "LOCKWAIT is read into an unsigned field");

constexpr unsigned kAny = ~0u;
constexpr Match kWordKey = Match::kWord, kLineKey = Match::kLine;
constexpr Empty kLeaves = Empty::kLeaves, kRefused = Empty::kRefused;
constexpr Owner kRun = Owner::kSettings, kNew = Owner::kNewEntries;
constexpr Owner kLastArchive = Owner::kNewestArchive, kGroup = Owner::kGroup;

// In the order the keys are tried; no key's text begins another's.
constexpr Key kKeys[] = {
    {"TMPDIR=", kWordKey, Kind::kTempDir, kLeaves, 0, kAny, kRun, &Settings::tmp_dir},
    {"BBSFILE=", kWordKey, Kind::kPath, kLeaves, 0, kAny, kRun, &Settings::bbs_file},
    {"REPORTFILE=", kWordKey, Kind::kPath, kLeaves, 0, kAny, kRun, &Settings::report_file},
    {"DIZCACHE=", kWordKey, Kind::kPath, kRefused, 0, kAny, kRun, &Settings::diz_cache},
    {"ALTDIZ=", kLineKey, Kind::kList, kLeaves, 0, kAny, kRun, &Settings::alt_diz},
    {"EXCEPTFILE=", kLineKey, Kind::kPatterns, kLeaves, 0, kAny, kRun, {}},
    {"FILESIZE=", kWordKey, Kind::kSizeLetter, kRefused, 0, kAny, kRun, &Settings::file_size},
    {"FILEDATE=", kWordKey, Kind::kYes, kRefused, 0, kAny, kRun, &Settings::file_date},
    {"USERSTRING=", kWordKey, Kind::kWord, kLeaves, 0, kMaxShortText, kRun, &Settings::user_string},
    {"SORTFILES=", kWordKey, Kind::kYes, kRefused, 0, kAny, kRun, &Settings::sort_files},
    {"INDEX_CP=", kWordKey, Kind::kLetter, kRefused, 0, kAny, kRun, &Settings::index_cp},
    {"INDEX_TIE_CP=", kWordKey, Kind::kLetter, kRefused, 0, kAny, kRun, &Settings::index_tie_cp},
    {"INDEX_COLORS=", kWordKey, Kind::kYesOrNo, kRefused, 0, kAny, kRun,
     &Settings::index_colors},
    {"TEMPLATE=", kWordKey, Kind::kPath, kRefused, 0, kAny, kRun, &Settings::template_file},
    {"DIZLEFT=", kWordKey, Kind::kYes, kRefused, 0, kAny, kRun, &Settings::diz_left},
    // The backup stays for any letter but N.
    {"CREATEBAKDESC=", kWordKey, Kind::kUnlessNo, kRefused, 0, kAny, kRun,
     &Settings::create_bak_desc},
    {"ALLIGN=", kWordKey, Kind::kNumber, kLeaves, 0, kAny, kRun, &Settings::allign},
    // A new key, so no old file holds a loose spelling of it.
    {"BUILTINREAD=", kWordKey, Kind::kYesOrNo, kRefused, 0, kAny, kRun, &Settings::builtin_read},
    {"TICFILES=", kWordKey, Kind::kYesOrNo, kRefused, 0, kAny, kRun, &Settings::tic_files},
    {"TICDIR=", kWordKey, Kind::kPath, kLeaves, 0, kAny, kRun, &Settings::tic_dir},
    {"TICFIRST=", kWordKey, Kind::kYesOrNo, kRefused, 0, kAny, kRun, &Settings::tic_first},
    {"OLDLISTFIRST=", kWordKey, Kind::kYesOrNo, kRefused, 0, kAny, kRun,
     &Settings::old_list_first},
    {"LONGNAMES=", kWordKey, Kind::kYesOrNo, kRefused, 0, kAny, kRun, &Settings::long_names},
    // One reads the archives one after the other, as the program always did.
    {"WORKERS=", kWordKey, Kind::kBoundedNumber, kRefused, 1, 64, kRun, &Settings::workers},
    // Anything else would either never stop a hung archiver or stop every one.
    {"TIMELIMIT=", kWordKey, Kind::kBoundedNumber, kRefused, 1, kMaxTimeLimit, kRun,
     &Settings::time_limit},
    {"LOCKWAIT=", kWordKey, Kind::kNumber, kRefused, 0, kAny, kRun, &Settings::lock_wait},
    {"HIDESTDOUT=", kWordKey, Kind::kYes, kRefused, 0, kAny, kRun, &Settings::hide_stdout},
    {"TERMINATOR=", kWordKey, Kind::kTerminator, kRefused, 1, kMaxShortText, kRun, {}},
    {"ARCHIVE=", kWordKey, Kind::kArchive, kRefused, 1, kMaxExtension, kNew, {}},
    {"UNPACKER=", kLineKey, Kind::kText, kLeaves, 0, kAny, kLastArchive, &FormatEntry::unpacker},
    {"PACKER=", kLineKey, Kind::kText, kLeaves, 0, kAny, kLastArchive, &FormatEntry::packer},
    {"EXTRACT=", kLineKey, Kind::kText, kLeaves, 0, kAny, kLastArchive, &FormatEntry::extract},
    {"ADD=", kLineKey, Kind::kText, kLeaves, 0, kAny, kLastArchive, &FormatEntry::add},
    {"F_EXT=", kLineKey, Kind::kExtensions, kLeaves, 1, kMaxExtension, kNew, {}},
    {"F_SIZE=", kLineKey, Kind::kSignedNumber, kLeaves, 0, kAny, kGroup, &FormatEntry::f_size},
    {"F_SEEK=", kLineKey, Kind::kSignedNumber, kLeaves, 0, kAny, kGroup, &FormatEntry::f_seek},
    {"F_BEGIN=", kLineKey, Kind::kList, kLeaves, 0, kAny, kGroup, &FormatEntry::f_begin},
    {"F_END=", kLineKey, Kind::kList, kLeaves, 0, kAny, kGroup, &FormatEntry::f_end},
    {"F_CP=", kLineKey, Kind::kFirstCharacter, kLeaves, 0, kAny, kGroup, &FormatEntry::f_cp},
};

// The value's start when the line begins with the key, else nullptr.
const char* MatchKey(const char* line, const Key& key) {
  return key.match == Match::kWord ? MatchWordKey(line, key.name) : MatchKeyPrefix(line, key.name);
}

std::size_t DigitCount(unsigned number) {
  std::size_t count = 1;
  for (; number >= 10; number /= 10) ++count;
  return count;
}

class Parser {
 public:
  Parser(Settings& settings, FormatTable& formats) : settings_(settings), formats_(formats) {}

  // False when no key takes the line. Sets stop_ after the twentieth terminator.
  bool Take(const char* line);
  bool stop() const { return stop_; }
  std::uint16_t entry_count() const { return entry_count_; }

 private:
  // The entry that a key of the newest archive or of the group writes to; nullptr when there
  // is none, and for the other owners.
  FormatEntry* EntryOf(Owner owner) {
    if (owner == Owner::kNewestArchive) {
      if (entry_count_ == 0) return nullptr;
      FormatEntry& entry = formats_.entries[entry_count_ - 1];
      return entry.kind == FormatKind::kArchive ? &entry : nullptr;
    }
    if (owner == Owner::kGroup && group_ < entry_count_) {
      FormatEntry& entry = formats_.entries[group_];
      return entry.kind == FormatKind::kDescriptionFile ? &entry : nullptr;
    }
    return nullptr;
  }
  bool AddEntry(const Key& key, const std::string& extension, FormatKind kind, std::uint8_t link) {
    if (extension.size() < key.low || extension.size() > key.high) return false;
    if (entry_count_ >= kFormatTableSize) return false;
    FormatEntry& entry = formats_.entries[entry_count_++];
    entry.extension = extension;
    entry.kind = kind;
    entry.group_link = link;
    return true;
  }
  bool TakeWord(const Key& key, const std::string& word);
  bool TakeLine(const Key& key, const char* value, FormatEntry* entry);

  Settings& settings_;
  FormatTable& formats_;
  std::uint16_t entry_count_ = 0;
  std::uint16_t group_ = 0;
  bool stop_ = false;
};

bool Parser::TakeWord(const Key& key, const std::string& word) {
  const Field& field = key.field;
  if (word.empty()) return key.empty == Empty::kLeaves;
  char letter = word.empty() ? '\0' : UpperAscii(word[0]);
  switch (key.kind) {
    case Kind::kTempDir:
      settings_.*field.text = PathFromConfig(word);
      AddTrailingBackslash(settings_.*field.text);
      settings_.tmp_dir_configured = true;
      return true;
    case Kind::kPath:
      settings_.*field.text = PathFromConfig(word);
      return true;
    case Kind::kWord:
      if (word.size() > key.high) return false;
      settings_.*field.text = word;
      return true;
    case Kind::kLetter:
      settings_.*field.letter = letter;
      return true;
    case Kind::kYes:
      settings_.*field.flag = letter == 'Y';
      return true;
    case Kind::kUnlessNo:
      settings_.*field.flag = letter != 'N';
      return true;
    case Kind::kSizeLetter:
      settings_.*field.size = SizeColumnOf(letter);
      return true;
    case Kind::kYesOrNo:
      if (word.size() != 1 || (letter != 'Y' && letter != 'N')) return false;
      settings_.*field.flag = letter == 'Y';
      return true;
    case Kind::kBoundedNumber: {
      if (word.size() > DigitCount(key.high)) return false;
      unsigned value = 0;
      for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
      }
      if (value < key.low || value > key.high) return false;
      settings_.*field.number = value;
      return true;
    }
    case Kind::kNumber: {
      // The number may run on into other characters (ALLIGN=40x is 40).
      if (word[0] < '0' || word[0] > '9') return false;
      std::uint32_t number = ReadNumber(word.c_str());
      if (field.short_number != nullptr) {
        settings_.*field.short_number = static_cast<std::uint16_t>(number);
      } else {
        settings_.*field.number = number;
      }
      return true;
    }
    case Kind::kTerminator: {
      if (word.size() > key.high) return false;
      Terminator terminator;
      terminator.single = word.size() == 1 ? word[0] : '\0';
      terminator.text = word;
      settings_.terminators.push_back(std::move(terminator));
      if (settings_.terminators.size() >= kMaxTerminators) stop_ = true;
      return true;
    }
    case Kind::kArchive:
      return AddEntry(key, word, FormatKind::kArchive, kNoGroup);
    default:
      return false;
  }
}

bool Parser::TakeLine(const Key& key, const char* value, FormatEntry* entry) {
  const Field& field = key.field;
  switch (key.kind) {
    case Kind::kList:
      AppendToStringList(entry != nullptr ? entry->*field.entry_list : settings_.*field.list,
                         value);
      return true;
    case Kind::kPatterns:
      if (*value == '\0') {
        settings_.except_patterns.reset();
      } else {
        settings_.except_patterns = SplitAtCommas(UpperAscii(value));
      }
      return true;
    case Kind::kText:
      entry->*field.entry_text = value;
      return true;
    case Kind::kSignedNumber:
      if (field.entry_byte != nullptr) {
        entry->*field.entry_byte = static_cast<std::uint8_t>(ReadNumber(value));
      } else {
        entry->*field.entry_number = static_cast<std::int32_t>(ReadNumber(value));
      }
      return true;
    case Kind::kFirstCharacter:
      entry->*field.entry_letter = UpperAscii(*value);
      return true;
    case Kind::kExtensions: {
      std::vector<std::string> parts = SplitAtCommas(UpperAscii(value));
      group_ = entry_count_;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        std::uint8_t link = i == 0 ? kNoGroup : static_cast<std::uint8_t>(group_);
        if (!AddEntry(key, parts[i], FormatKind::kDescriptionFile, link)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool Parser::Take(const char* line) {
  for (const Key& key : kKeys) {
    const char* value = MatchKey(line, key);
    if (value == nullptr) continue;
    FormatEntry* entry = EntryOf(key.owner);
    // A key whose entry is missing does not take the line; the other keys are still tried.
    bool needs_entry = key.owner == Owner::kNewestArchive || key.owner == Owner::kGroup;
    if (needs_entry && entry == nullptr) continue;
    return key.match == Match::kWord ? TakeWord(key, Word(value)) : TakeLine(key, value, entry);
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
  unsigned line_number = 0;
  bool line_ended = true;
  while (reader.ReadPiece(line.data(), kPieceSize)) {
    // A line longer than a piece is read in pieces, each taken as a line of its own.
    if (line_ended) ++line_number;
    std::size_t length = std::strlen(line.data());
    line_ended = length == 0 || line[length - 1] == '\n';
    result.line_number = line_number;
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

std::string ConfigPlace(const std::string& path, unsigned line_number) {
  if (line_number == 0) return path;
  return "in " + path + ", line " + std::to_string(line_number);
}

ConfigStatus ReadConfiguration(const std::string& path, Settings& settings,
                               FormatTable& formats) {
  LineReader reader;
  if (!reader.Open(path, FileMode::kText)) return ConfigStatus::kCannotOpen;
  ConfigResult result = ParseConfiguration(reader, settings, formats);
  if (!result.notice.empty()) {
    std::printf("Error in lomarix.cfg:\n%s\n%s\n", result.notice.c_str(),
                ConfigPlace(path, result.line_number).c_str());
  }
  if (result.status == ConfigStatus::kBadLine) {
    std::printf("Error in lomarix.cfg:\n%s\n%s\n", result.bad_line.c_str(),
                ConfigPlace(path, result.line_number).c_str());
    // Straight to the platform's exit: the run state that core holds is built on the
    // configuration, so this folder stays below core.
    platform::ExitProcess(1);
  }
  return result.status;
}

}  // namespace lomarix
