// The descriptions of the area's archives for the list: each archive's members walked once,
// by a worker ahead of the list or at the list's turn, with what the description cache of
// DIZCACHE remembers from earlier runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/member_walk.h"
#include "platform/files.h"

namespace lomarix {

class ArchiveWorkers;
class RunReport;

// The cache file of DIZCACHE as an absolute path ("" without one); a relative one lies in the
// area.
std::string DescriptionCachePath(const Settings& settings, const std::string& start_dir);

class ArchiveStep {
 public:
  // `area` is the open start directory (nullptr: archives are not identified, so nothing is
  // cached); the console and `report` are told what stopped a read.
  ArchiveStep(const Settings& settings, const FormatTable& formats, const std::string& start_dir,
              const platform::OpenDirectory* area, RunReport& report);
  ~ArchiveStep();
  ArchiveStep(const ArchiveStep&) = delete;
  ArchiveStep& operator=(const ArchiveStep&) = delete;

  // Reads the cache file (one that cannot be trusted is named on the console) and starts the
  // workers of WORKERS.
  void Start(const std::string& cache_path);
  // How many names the list may take ahead of the one it writes.
  std::size_t window() const;
  // A name of the scan, in the scan's order: an archive that the cache does not hold goes to
  // a worker, when there are any.
  void Ahead(const std::string& name);
  // The description of an archive of the list, in the list's order: kDescribed puts it into
  // `text`, `bytes` long; kArchiverError and kTimeLimit have been told.
  ArchiveOutcome Read(const std::string& name, DescriptionBuffer& text, std::size_t& bytes);
  // Ends the workers; what they had not handed over goes.
  void StopWorkers();
  // Once the list is complete: replaces the cache file with what this run read.
  void Finish();

 private:
  // The walk of the list's own read of an archive of the format.
  ArchiveWalk WalkOf(const std::string& name, std::uint8_t format) const;
  void Tell(const std::string& name, const ArchiveRead& read);
  // The recipe of the format, made once a run.
  const std::string& RecipeOf(std::uint8_t format);

  const Settings& settings_;
  const FormatTable& formats_;
  std::string start_dir_;
  const platform::OpenDirectory* area_;
  RunReport& report_;
  std::string cache_path_;
  std::unique_ptr<DescriptionCache> cache_;
  std::unique_ptr<ArchiveWorkers> workers_;
  std::vector<std::string> recipes_;  // by format; "" when not made yet
  // Where the cache holds the archives that Ahead looked up, in the scan's order, for Read.
  std::deque<std::pair<std::string, std::uint32_t>> found_ahead_;
};

}  // namespace lomarix
