// Archives read ahead of the list by worker threads: each job runs what reading one archive's
// description members takes (the built-in reader, the unpacker as its fallback or alone) in a
// directory of its own, and the list takes the results in the scan's order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os.h"

namespace lomarix {

struct Run;

// What one member asked for gave in a worker.
struct MemberResult {
  // kStopped: the built-in reader ran out of its time or of what it may decode.
  enum class Kind { kNothing, kBytes, kFile, kNotStarted, kTimedOut, kStopped };
  std::string member;
  Kind kind = Kind::kNothing;
  std::string bytes;  // kBytes: what the built-in reader read
  bool cut = false;   // kBytes: the member was longer than the reader takes
  std::string file;   // kFile: the extracted copy, in the job's directory
  int status = 0;     // kFile: the unpacker's exit status
  bool taken = false;
};

// The members of one archive in the order they were asked for; the job's directory goes
// with it.
struct ArchiveResult {
  std::string name;
  // The archive's identity before it was read (with a cache only).
  bool identified = false;
  platform::FileIdentity identity;
  std::vector<MemberResult> members;
  std::string job_dir;
  ~ArchiveResult();
  // The first result for the member not taken yet, or nullptr.
  MemberResult* Find(const std::string& member);
};

class ArchivePrefetch {
 public:
  // Workers for the run's archives; nothing starts before Start.
  ArchivePrefetch(const Run& run, unsigned workers);
  ~ArchivePrefetch();
  ArchivePrefetch(const ArchivePrefetch&) = delete;
  ArchivePrefetch& operator=(const ArchivePrefetch&) = delete;

  // Makes the workers' directory and starts them; false when that cannot be done (the run
  // then reads every archive itself).
  bool Start();
  // Whether the file is worth a job: an archive whose members the cache does not hold and
  // whose unpacker is named by an absolute path (a relative one resolves against TMPDIR).
  bool Wanted(Run& run, const std::string& name) const;
  void Submit(const std::string& name);
  // The result of the oldest job not taken, once it is done, when it is for this name; else
  // nullptr.
  std::unique_ptr<ArchiveResult> Take(const std::string& name);
  // How many names the list may run ahead of the one being written.
  std::size_t window() const { return window_; }

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
  std::size_t window_;
};

// The number of workers for a run: WORKERS (1 when not set); 1 where the console shows the
// unpackers' own output (HIDESTDOUT not Y) or children cannot be run from several threads.
unsigned WorkerCount(const Run& run);

// The member names asked for in an archive, in order.
std::vector<std::string> DescriptionMembers(const Run& run, const std::string& name);

}  // namespace lomarix
