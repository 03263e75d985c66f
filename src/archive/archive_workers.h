// Archives read ahead of the list by worker threads: each job walks one archive's description
// members in a directory of its own, and the list takes the reads in the scan's order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "archive/member_walk.h"
#include "platform/files.h"

namespace lomarix {

class ArchiveWorkers {
 public:
  // `walk` gives what every job shares (settings, formats, start directory); `area` and
  // `with_cache` whether a job takes the archive's identity and keeps a record for the cache.
  ArchiveWorkers(const ArchiveWalk& walk, const platform::OpenDirectory* area, bool with_cache,
                 unsigned workers);
  ~ArchiveWorkers();
  ArchiveWorkers(const ArchiveWorkers&) = delete;
  ArchiveWorkers& operator=(const ArchiveWorkers&) = delete;

  // Readies the workers; their directory and threads are made with the first job, and when
  // that cannot be done the list reads every archive itself.
  bool Start();
  void Submit(const std::string& name, std::uint8_t format);
  // The read of the oldest job not taken, once it is done, when it is for this name; else
  // nullptr.
  std::unique_ptr<ArchiveRead> Take(const std::string& name);
  // How many names the list may run ahead of the one being written.
  std::size_t window() const { return window_; }

 private:
  struct Shared;
  // Makes the workers' directory and starts them; false when that cannot be done.
  bool Launch();

  std::unique_ptr<Shared> shared_;
  std::size_t window_;
  bool launched_ = false;
  bool running_ = false;
};

}  // namespace lomarix
