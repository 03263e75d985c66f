#include "filelist/prefetch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "archive/builtin_reader.h"
#include "archive/description_cache.h"
#include "archive/unpacker.h"
#include "core/run.h"
#include "filelist/description_file.h"
#include "platform/os.h"
#include "util/paths.h"

namespace lomarix {

namespace {

struct Job {
  std::string name;
  std::uint8_t format = 0;
  std::size_t number = 0;
  bool done = false;
  std::unique_ptr<ArchiveResult> result;
};

const FormatEntry* MemberFormat(const FormatTable& formats, const std::string& member) {
  std::uint8_t index = formats.Find(member);
  return index == kNoFormat ? nullptr : &formats.entries[index];
}

}  // namespace

ArchiveResult::~ArchiveResult() {
  if (!job_dir.empty()) platform::RemoveTree(job_dir);
}

MemberResult* ArchiveResult::Find(const std::string& member) {
  for (MemberResult& result : members) {
    if (!result.taken && result.member == member) return &result;
  }
  return nullptr;
}

std::vector<std::string> DescriptionMembers(const Run& run, const std::string& name) {
  std::vector<std::string> members;
  for (const std::string& alt_name : run.settings.alt_diz) {
    if (alt_name.empty()) break;
    std::string member = alt_name;
    if (alt_name.compare(0, 2, "!.") == 0) {
      member = name;
      ReplaceExtension(member, alt_name.substr(1));
    }
    // A name that begins with '-' would reach the unpacker as a switch; archive names come
    // from uploads, so such a member is never asked for (nor by the built-in reader, so that
    // both give the same list).
    if (member[0] == '-') continue;
    // Nor is one that the unpacker would read as a pattern, which the !. rule makes of an
    // archive named like quake[2].zip: it would extract other members.
    if (member != alt_name && HasPatternCharacters(member)) continue;
    members.push_back(std::move(member));
  }
  return members;
}

unsigned WorkerCount(const Run& run) {
  if (!platform::kParallelChildren || !run.settings.hide_stdout) return 1;
  return std::max(1u, run.settings.workers);
}

struct ArchivePrefetch::Shared {
  const Run* run = nullptr;
  unsigned workers = 1;
  std::string root;
  std::mutex mutex;
  std::condition_variable work;  // a job is waiting, or the end
  std::condition_variable done;  // a job is done
  std::deque<Job*> waiting;      // not started yet
  std::deque<std::unique_ptr<Job>> jobs;  // every job not taken, in the scan's order
  std::size_t next_number = 0;
  bool stop = false;
  std::vector<std::thread> threads;

  void Work();
  std::unique_ptr<ArchiveResult> Read(const Job& job);
};

ArchivePrefetch::ArchivePrefetch(const Run& run, unsigned workers)
    : shared_(new Shared), window_(2 * std::max(1u, workers)) {
  shared_->run = &run;
  shared_->workers = std::max(1u, workers);
}

ArchivePrefetch::~ArchivePrefetch() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->work.notify_all();
  for (std::thread& thread : shared_->threads) thread.join();
  shared_->jobs.clear();
  if (!shared_->root.empty()) platform::RemoveTree(shared_->root);
}

bool ArchivePrefetch::Start() {
  // Absolute: the list still changes the working directory for an unpacker of its own (one
  // named by a relative path) while the workers run.
  std::string parent = shared_->run->settings.tmp_dir;
  if (!IsAbsolutePath(parent)) parent = StartDirPath(*shared_->run, parent);
  shared_->root = platform::MakeWorkerRoot(parent);
  if (shared_->root.empty()) return false;
  for (unsigned i = 0; i < shared_->workers; ++i) {
    shared_->threads.emplace_back([shared = shared_.get()] { shared->Work(); });
  }
  return true;
}

bool ArchivePrefetch::Wanted(Run& run, const std::string& name) const {
  std::uint8_t format = run.formats.Find(name);
  if (format == kNoFormat) return false;
  const FormatEntry& entry = run.formats.entries[format];
  if (entry.kind != FormatKind::kArchive) return false;
  if (!IsAbsolutePath(entry.unpacker)) return false;
  if (run.diz_cache && run.area) {
    platform::FileIdentity identity;
    if (run.area->Identity(name, identity) &&
        run.diz_cache->Holds(StartDirPath(run, name), identity,
                             ExtractionRecipe(entry.unpacker, entry.extract,
                                              run.settings.builtin_read))) {
      return false;
    }
  }
  return true;
}

void ArchivePrefetch::Submit(const std::string& name) {
  auto job = std::make_unique<Job>();
  job->name = name;
  job->format = shared_->run->formats.Find(name);
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    job->number = shared_->next_number++;
    shared_->waiting.push_back(job.get());
    shared_->jobs.push_back(std::move(job));
  }
  shared_->work.notify_one();
}

std::unique_ptr<ArchiveResult> ArchivePrefetch::Take(const std::string& name) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // A job whose file the list did not read is of no use once done.
  while (!shared_->jobs.empty() && shared_->jobs.front()->name != name &&
         shared_->jobs.front()->done) {
    shared_->jobs.pop_front();
  }
  if (shared_->jobs.empty() || shared_->jobs.front()->name != name) return nullptr;
  Job* job = shared_->jobs.front().get();
  shared_->done.wait(lock, [job] { return job->done; });
  std::unique_ptr<ArchiveResult> result = std::move(job->result);
  shared_->jobs.pop_front();
  return result;
}

void ArchivePrefetch::Shared::Work() {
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
    std::unique_ptr<ArchiveResult> result = Read(*job);
    {
      std::lock_guard<std::mutex> lock(mutex);
      job->result = std::move(result);
      job->done = true;
    }
    done.notify_all();
  }
}

// The same walk over the members as the list makes, up to the first that gives a
// description: the built-in reader first when it is on, the unpacker where it cannot read
// the archive. Each member is extracted into a fresh directory of the job's own, made when
// the first unpacker is to run: the built-in reader needs none.
std::unique_ptr<ArchiveResult> ArchivePrefetch::Shared::Read(const Job& job) {
  auto result = std::make_unique<ArchiveResult>();
  result->name = job.name;
  // Before the first byte is read: the list keeps the result only for the archive as it is
  // at the list's turn.
  if (run->diz_cache && run->area) {
    result->identified = run->area->Identity(job.name, result->identity);
  }
  const Settings& settings = run->settings;
  const FormatEntry& entry = run->formats.entries[job.format];
  std::string archive_path = StartDirPath(*run, job.name);
  DescriptionBuffer buffer;
  buffer.data.reset(new char[kDescriptionBufferSize]);
  buffer.data[0] = '\0';

  std::size_t index = 0;
  for (const std::string& member : DescriptionMembers(*run, job.name)) {
    MemberResult got;
    got.member = member;
    const FormatEntry* member_format = MemberFormat(run->formats, member);
    if (settings.builtin_read) {
      MemberRead read =
          ReadArchiveMember(archive_path, member, BuiltinReadLimits(settings.time_limit));
      if (read.status == MemberStatus::kNothing) {
        result->members.push_back(std::move(got));
        continue;
      }
      if (read.status == MemberStatus::kStopped) {
        got.kind = MemberResult::Kind::kStopped;
        result->members.push_back(std::move(got));
        break;
      }
      if (read.status == MemberStatus::kFound) {
        got.kind = MemberResult::Kind::kBytes;
        got.cut = read.cut;
        got.bytes = std::move(read.bytes);
        std::size_t used = ReadDescriptionBytes(buffer, settings.terminators, got.bytes,
                                                member_format, ListCodePage(settings.index_cp));
        result->members.push_back(std::move(got));
        if (used != 0) break;
        continue;
      }
    }
    // Where a directory cannot be made, the list goes on from this member itself.
    if (result->job_dir.empty()) {
      std::string job_dir = root + "job" + std::to_string(job.number);
      if (!platform::MakePrivateDirectory(job_dir)) break;
      result->job_dir = job_dir + platform::kSeparator;
    }
    std::string member_dir = result->job_dir + "m" + std::to_string(index++);
    if (!platform::MakePrivateDirectory(member_dir)) break;
    member_dir += platform::kSeparator;
    ExtractRequest request;
    request.entry = &entry;
    request.archive_path = archive_path;
    request.member = member;
    request.work_dir = member_dir;
    request.start_dir = run->start_dir;
    request.time_limit = settings.time_limit;
    request.hide = true;
    request.in_worker = true;
    int status = ExtractMember(request);
    if (status == -1 || status == platform::kChildTimedOut) {
      got.kind = status == -1 ? MemberResult::Kind::kNotStarted : MemberResult::Kind::kTimedOut;
      result->members.push_back(std::move(got));
      break;
    }
    got.kind = MemberResult::Kind::kFile;
    got.file = member_dir + member;
    got.status = status;
    // What a failed unpacker left is no member: the list's walk ends there, as it would with
    // the list's own extraction.
    if (UnpackerFailed(status) && platform::KindOf(got.file) == platform::EntryKind::kFile) {
      result->members.push_back(std::move(got));
      break;
    }
    std::size_t used = ReadDescriptionFile(buffer, settings.terminators, got.file, member_format,
                                           ListCodePage(settings.index_cp));
    result->members.push_back(std::move(got));
    if (used != 0) break;
  }
  return result;
}

}  // namespace lomarix
