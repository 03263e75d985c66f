// The description that the previous list (or a descript.ion) holds for one file, and the
// entries of that list that no file took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filelist/list_columns.h"
#include "filelist/list_index.h"

namespace lomarix {

struct Run;
struct Settings;

// The previous list (or descript.ion) of the run: its column, read once, and its index.
class PreviousList {
 public:
  enum class State { kPending, kReady, kMissing };

  State state() const { return state_; }
  std::uint16_t column() const { return column_; }

  // Fills the description buffer with the description of the file's entry; returns the bytes
  // used, 0 when there is none.
  std::size_t Describe(Run& run, const std::string& name);
  // Passes on that `name` will be asked for soon; does nothing before the list is read.
  void Expect(const std::string& name) {
    if (index_) index_->Expect(name);
  }
  // The list at `path`, read on first use; nullptr when it cannot be read.
  const ListIndex* Index(const std::string& path, bool long_names);

 private:
  // Reads the column on first use; false when there is nothing to look up.
  bool Ready(Run& run);

  State state_ = State::kPending;
  std::uint16_t column_ = 0;
  ColumnWords words_;
  std::unique_ptr<ListIndex> index_;
  std::string line_;  // the line being copied, kept so that its room is reused
};

// Fills the description buffer with the description of the file's entry in the previous
// list; returns the bytes used, 0 when there is none.
std::size_t DescriptionFromPreviousList(Run& run, const std::string& name);

// Says that the description of `name` will be asked for a few files from now, so that the
// memory its lookup reads is fetched meanwhile: in a large list each lookup would otherwise
// wait on three reads from memory. Changes no result; does nothing before the list is read.
void ExpectPreviousListLookup(Run& run, const std::string& name);

struct DroppedEntry {
  std::string name;  // as the previous list has it
  bool duplicate;    // a listed file took another entry of this name
  std::string text;  // its lines as the list holds them, line ends included
};

// The previous list's entries that none of the listed files takes, in list order: each file
// takes the entry the lookup gives it, whether or not its description came from there. For
// the run report; none when there is no previous list.
std::vector<DroppedEntry> DroppedPreviousEntries(Run& run, const std::vector<std::string>& listed);

}  // namespace lomarix
