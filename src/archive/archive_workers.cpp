#include "archive/archive_workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "util/paths.h"

namespace lomarix {

namespace {

struct Job {
  std::string name;
  std::uint8_t format = 0;
  std::size_t number = 0;
  bool done = false;
  std::unique_ptr<ArchiveRead> read;
};

}  // namespace

struct ArchiveWorkers::Shared {
  ArchiveWalk walk;
  const platform::OpenDirectory* area = nullptr;
  bool with_cache = false;
  unsigned workers = 1;
  std::mutex mutex;
  std::condition_variable work;           // a job is waiting, or the end
  std::condition_variable done;           // a job is done
  std::deque<Job*> waiting;               // not started yet
  std::deque<std::unique_ptr<Job>> jobs;  // every job not taken, in the scan's order
  std::size_t next_number = 0;
  bool stop = false;
  std::vector<std::thread> threads;

  void Work();
  std::unique_ptr<ArchiveRead> Read(const Job& job) const;
};

ArchiveWorkers::ArchiveWorkers(const ArchiveWalk& walk, const platform::OpenDirectory* area,
                               bool with_cache, unsigned workers)
    : shared_(new Shared), window_(2 * std::max(1u, workers)) {
  shared_->walk = walk;
  shared_->area = area;
  shared_->with_cache = with_cache;
  shared_->workers = std::max(1u, workers);
}

ArchiveWorkers::~ArchiveWorkers() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->work.notify_all();
  for (std::thread& thread : shared_->threads) thread.join();
  shared_->jobs.clear();
  if (!shared_->walk.worker_root.empty()) platform::RemoveTree(shared_->walk.worker_root);
}

// The directory and the threads wait for the first job: a run whose archives the cache all
// holds makes neither.
bool ArchiveWorkers::Start() { return true; }

bool ArchiveWorkers::Launch() {
  // Absolute: the list still changes the working directory for an unpacker of its own (one
  // named by a relative path) while the workers run.
  std::string parent = shared_->walk.settings->tmp_dir;
  if (!IsAbsolutePath(parent)) {
    std::string start = shared_->walk.start_dir;
    AddTrailingBackslash(start);
    parent = start + parent;
  }
  shared_->walk.worker_root = platform::MakeWorkerRoot(parent);
  if (shared_->walk.worker_root.empty()) return false;
  for (unsigned i = 0; i < shared_->workers; ++i) {
    shared_->threads.emplace_back([shared = shared_.get()] { shared->Work(); });
  }
  return true;
}

void ArchiveWorkers::Submit(const std::string& name, std::uint8_t format) {
  if (!launched_) {
    launched_ = true;
    running_ = Launch();
  }
  // Without workers the list reads the archive itself, as it does any that no job holds.
  if (!running_) return;
  auto job = std::make_unique<Job>();
  job->name = name;
  job->format = format;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    job->number = shared_->next_number++;
    shared_->waiting.push_back(job.get());
    shared_->jobs.push_back(std::move(job));
  }
  shared_->work.notify_one();
}

std::unique_ptr<ArchiveRead> ArchiveWorkers::Take(const std::string& name) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // A job whose file the list did not read is of no use once done.
  while (!shared_->jobs.empty() && shared_->jobs.front()->name != name &&
         shared_->jobs.front()->done) {
    shared_->jobs.pop_front();
  }
  if (shared_->jobs.empty() || shared_->jobs.front()->name != name) return nullptr;
  Job* job = shared_->jobs.front().get();
  shared_->done.wait(lock, [job] { return job->done; });
  std::unique_ptr<ArchiveRead> read = std::move(job->read);
  shared_->jobs.pop_front();
  return read;
}

void ArchiveWorkers::Shared::Work() {
  // A Ctrl-C is the main thread's to handle; it ends the children of every worker.
  platform::LeaveTerminatingSignalsToMainThread();
  for (;;) {
    Job* job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      work.wait(lock, [this] { return stop || !waiting.empty(); });
      if (stop) return;
      job = waiting.front();
      waiting.pop_front();
    }
    std::unique_ptr<ArchiveRead> read = Read(*job);
    {
      std::lock_guard<std::mutex> lock(mutex);
      job->read = std::move(read);
      job->done = true;
    }
    done.notify_all();
  }
}

std::unique_ptr<ArchiveRead> ArchiveWorkers::Shared::Read(const Job& job) const {
  ArchiveWalk mine = walk;
  mine.format = job.format;
  mine.name = job.name;
  std::string start = walk.start_dir;
  AddTrailingBackslash(start);
  mine.archive_path = start + job.name;
  mine.job_number = job.number;
  auto read = std::make_unique<ArchiveRead>();
  // Before the first byte is read: the list keeps the read only for the archive as it is at
  // the list's turn.
  if (with_cache && area != nullptr) read->identified = area->Identity(job.name, read->identity);
  read->has_record = with_cache;
  read->text.data.reset(new char[kDescriptionBufferSize]);
  read->text.data[0] = '\0';
  WalkMembers(mine, DescriptionMembers(*walk.settings, job.name),
              read->has_record ? &read->record : nullptr, read->text, *read);
  return read;
}

}  // namespace lomarix
