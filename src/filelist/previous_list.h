// The description that the previous list (or a descript.ion) holds for one file, and the
// entries of that list that no file took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "filelist/list_columns.h"
#include "filelist/list_entry.h"
#include "filelist/list_index.h"

namespace lomarix {

struct Run;
struct Settings;
class TextWriter;

struct DroppedEntry {
  std::string name;  // as the previous list has it
  bool duplicate;    // a listed file took another entry of this name
  std::string text;  // its lines as the list holds them, line ends included
};

// Where the old descriptions come from.
struct OldListSource {
  std::string path;     // the old list, a backup or descript.ion; "" when there is none
  bool backup = false;  // a backup that this run made or took holds them
};

// The previous list (or descript.ion) of the run: its column, read once, and its index.
class PreviousList {
 public:
  enum class State { kPending, kReady, kMissing };

  // `list` is the list being written: where a backup holds the old descriptions and cannot be
  // read, it is closed and the run ends.
  explicit PreviousList(OldListSource source, TextWriter* list = nullptr)
      : source_(std::move(source)), list_(list) {}

  const OldListSource& source() const { return source_; }
  State state() const { return state_; }
  std::uint16_t column() const { return entries_ ? entries_->column() : 0; }

  // Fills the description buffer with the description of the file's entry; returns the bytes
  // used, 0 when there is none.
  std::size_t Describe(Run& run, const std::string& name);
  // Says that the description of `name` will be asked for a few files from now, so that the
  // memory its lookup reads is fetched meanwhile: in a large list each lookup would otherwise
  // wait on three reads from memory. Changes no result; does nothing before the list is read.
  void Expect(const std::string& name) {
    if (index_) index_->Expect(name);
  }
  // The entries that none of the listed files takes, in list order: each file takes the entry
  // the lookup gives it, whether or not its description came from there. For the run report;
  // none when there is no previous list.
  std::vector<DroppedEntry> Dropped(const Run& run, const std::vector<std::string>& listed);

 private:
  // Reads the column on first use; false when there is nothing to look up.
  bool Ready(Run& run);
  // The list, read on first use; nullptr when it cannot be read.
  const ListIndex* Index(bool long_names);
  // The run ends with the backup and its mark kept, so that the next run reads the backup.
  [[noreturn]] void Unreadable();

  OldListSource source_;
  TextWriter* list_;
  State state_ = State::kPending;
  std::optional<EntryColumns> entries_;  // how the list's lines are read
  std::unique_ptr<ListIndex> index_;
  std::string line_;  // the line being copied, kept so that its room is reused
};

}  // namespace lomarix
