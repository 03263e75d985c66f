#include "filelist/previous_list.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/fatal.h"
#include "core/run.h"
#include "filelist/list_columns.h"
#include "filelist/list_line.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

// Appends one line and its zero; a line without a newline gets one. A line that does not fit
// is cut so that it still ends with a newline; false once the buffer is full.
bool AppendLine(DescriptionBuffer& buffer, std::size_t& used, const char* text,
                std::size_t length) {
  if (length > 0 && text[length - 1] == '\n') --length;
  std::size_t room = buffer.size() - used;
  if (room < 3) return false;
  bool cut = length + 2 > room;
  if (cut) length = room - 2;
  char* out = buffer.begin() + used;
  std::memcpy(out, text, length);
  out[length] = '\n';
  out[length + 1] = '\0';
  used += length + 2;
  ++buffer.line_count;
  return !cut;
}

}  // namespace

void PreviousList::Unreadable() {
  if (list_ != nullptr) list_->Close();
  FatalError("Error read old list, the old list is kept in " + source_.path);
}

bool PreviousList::Ready(Run& run) {
  const Settings& settings = run.settings;
  if (state_ == State::kPending) {
    ColumnScan scan;
    // A list whose entries were read already is not read a second time.
    bool scanned = index_ != nullptr;
    if (scanned) ScanColumnsOf(index_->text(), settings, run.start_dir, scan);
    if (scanned || ScanColumns(source_.path, settings, run.start_dir, scan)) {
      state_ = State::kReady;
      entries_.emplace(scan, settings, run.layout);
    } else {
      // The old list moved aside by this run holds every old description: a list written
      // without them must not replace it (out of file descriptors, a list made unreadable).
      if (source_.backup) Unreadable();
      state_ = State::kMissing;
    }
  }
  if (state_ == State::kMissing) return false;
  if (entries_->column() == kUnreachableColumn) return false;
  // The list is read once; the lookups then cost no more than a search of its names.
  if (Index(settings.long_names) == nullptr) {
    if (source_.backup) Unreadable();
    return false;
  }
  return true;
}

const ListIndex* PreviousList::Index(bool long_names) {
  if (!index_) {
    auto index = std::make_unique<ListIndex>();
    if (!index->Load(source_.path, long_names)) return nullptr;
    index_ = std::move(index);
  }
  return index_.get();
}

std::size_t PreviousList::Describe(Run& run, const std::string& name) {
  DescriptionBuffer& buffer = run.description;
  const Settings& settings = run.settings;
  buffer.line_count = 0;
  std::size_t used = 0;
  if (!Ready(run)) return 0;
  const ListIndex& index = *index_;

  std::uint32_t first = ListIndex::kNone;
  std::uint32_t chosen = index.Choose(name, first);
  if (chosen == ListIndex::kNone) return 0;

  const char* end = index.text().data() + index.text().size();
  const ListIndex::Key& key = index.keys()[chosen];
  const char* at = index.text().data() + key.line;
  std::string& line = line_;
  EntryColumns& entries = *entries_;
  bool entry_line = true;
  while (at < end) {
    // The next entry's line ends the description; it is not read further.
    if (!entry_line && AboveBlank(FirstByte(at, end))) break;
    const char* next = LineEnd(at, end);
    CleanListLine(at, static_cast<std::size_t>(next - at), line, ZeroByte::kEndsLine);
    std::size_t column = entries.Start(line, entry_line && key.quoted);
    entry_line = false;
    at = next;
    if (line.size() <= column || line[column] == '\n') continue;
    if (settings.diz_left) {
      while (column < line.size() && line[column] == ' ') ++column;
    }
    if (!AppendLine(buffer, used, line.data() + column, line.size() - column)) break;
  }
  return used;
}

std::vector<DroppedEntry> PreviousList::Dropped(const Run& run,
                                                const std::vector<std::string>& listed) {
  const ListIndex* found = Index(run.settings.long_names);
  if (found == nullptr) return {};
  const ListIndex& index = *found;
  const std::vector<ListIndex::Key>& keys = index.keys();
  std::vector<bool> taken(keys.size(), false);
  std::vector<bool> name_taken(keys.size(), false);  // every entry of a name a file took
  for (const std::string& name : listed) {
    std::uint32_t first = ListIndex::kNone;
    std::uint32_t chosen = index.Choose(name, first);
    if (chosen == ListIndex::kNone) continue;
    taken[chosen] = true;
    if (name_taken[first]) continue;  // its chain is marked already
    for (std::uint32_t same = first; same != ListIndex::kNone; same = keys[same].next_same) {
      name_taken[same] = true;
    }
  }
  // One entry line may hold two names (a quoted one is known with and without its quotes);
  // it is taken when either is, and named by the last, the one inside the quotes.
  std::vector<DroppedEntry> dropped;
  char upper[ListIndex::kNameRoom];
  char stored[ListIndex::kNameRoom];
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t line = keys[i].line;
    bool line_taken = false;
    bool duplicate = false;
    std::string name;
    for (; i < keys.size() && keys[i].line == line; ++i) {
      std::string_view upper_name = index.Name(keys[i], upper, stored);
      line_taken = line_taken || taken[i];
      duplicate = duplicate || name_taken[i];
      name.assign(stored, upper_name.size());
    }
    if (line_taken) continue;
    // The entry's lines as the list holds them, up to the next entry line.
    const char* begin = index.text().data() + line;
    const char* end = index.text().data() + index.text().size();
    const char* after = LineEnd(begin, end);
    while (after < end && !AboveBlank(FirstByte(after, end))) after = LineEnd(after, end);
    dropped.push_back({name, duplicate, std::string(begin, after)});
  }
  return dropped;
}

}  // namespace lomarix
