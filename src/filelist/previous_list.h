// Reading a list back: the column where its descriptions start, and the description that a
// previous list (or descript.ion) holds for one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filelist/list_columns.h"

namespace lomarix {

struct Run;
struct Settings;

// The 0-based column at which the descriptions of the list start (13 to 79), or 80 when no
// line gives one. False when the list cannot be opened; the column is then left untouched.
bool DetectDescriptionColumn(const std::string& path, const Settings& settings,
                             std::uint16_t& column);

// The column of BBSFILE for the modes that read the list: the detected one ("Auto allign=%u"
// on the console), else ALLIGN - 1. Ends the program with "Error open %s" when the list
// cannot be opened.
std::uint16_t ListDescriptionColumn(const Settings& settings);

class PreviousList {
 public:
  enum class State { kPending, kReady, kMissing };

  PreviousList();
  ~PreviousList();
  PreviousList(PreviousList&&) noexcept;
  PreviousList& operator=(PreviousList&&) noexcept;

  State state() const { return state_; }
  std::uint16_t column() const { return column_; }

 private:
  friend std::size_t DescriptionFromPreviousList(Run& run, const std::string& name);
  friend void ExpectPreviousListLookup(Run& run, const std::string& name);
  friend std::vector<struct DroppedEntry> DroppedPreviousEntries(
      Run& run, const std::vector<std::string>& listed);
  struct Index;
  State state_ = State::kPending;
  std::uint16_t column_ = 0;
  ColumnWords words_;
  std::unique_ptr<Index> index_;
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
