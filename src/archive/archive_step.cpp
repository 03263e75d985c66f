#include "archive/archive_step.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "archive/archive_workers.h"
#include "archive/why_nothing.h"
#include "core/run_report.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "util/paths.h"

namespace lomarix {

namespace {

std::string PathIn(const std::string& dir, const std::string& name) {
  std::string path = dir;
  AddTrailingBackslash(path);
  return path + name;
}

// The number of workers: WORKERS (1 when not set); 1 where the console shows the unpackers'
// own output (HIDESTDOUT not Y) or children cannot be run from several threads.
unsigned WorkerCount(const Settings& settings) {
  if (!platform::ChildrenFromWorkers() || !settings.hide_stdout) return 1;
  return std::max(1u, settings.workers);
}

}  // namespace

std::string DescriptionCachePath(const Settings& settings, const std::string& start_dir) {
  const std::string& path = settings.diz_cache;
  if (path.empty() || IsAbsolutePath(path)) return path;
  return PathIn(start_dir, path);
}

ArchiveStep::ArchiveStep(const Settings& settings, const FormatTable& formats,
                         const std::string& start_dir, const platform::OpenDirectory* area,
                         RunReport& report)
    : settings_(settings), formats_(formats), start_dir_(start_dir), area_(area), report_(report) {}

ArchiveStep::~ArchiveStep() = default;

// A cache that cannot be trusted is named on the console and the run goes on without what it
// held. One that another user could have made or changed is neither read nor written: the
// run goes on without a cache.
void ArchiveStep::Start(const std::string& cache_path) {
  cache_path_ = cache_path;
  if (!cache_path.empty()) {
    cache_ = std::make_unique<DescriptionCache>();
    const char* why = nullptr;
    std::string reason = platform::PrepareDirectoryOf(cache_path);
    DescriptionCache::LoadResult loaded = DescriptionCache::LoadResult::kRefused;
    if (reason.empty()) loaded = cache_->Load(cache_path, reason);
    switch (loaded) {
      case DescriptionCache::LoadResult::kMissing:
      case DescriptionCache::LoadResult::kLoaded:
        break;
      case DescriptionCache::LoadResult::kDamaged:
        why = "is damaged";
        break;
      case DescriptionCache::LoadResult::kOtherVersion:
        why = "was written by another version";
        break;
      case DescriptionCache::LoadResult::kUnreadable:
        if (reason.empty()) reason = platform::LastErrorText();
        std::printf("Description cache %s cannot be read: %s; every archive is read again\n",
                    cache_path.c_str(), reason.c_str());
        break;
      case DescriptionCache::LoadResult::kRefused:
        cache_.reset();
        std::printf("Description cache %s is not used: %s; every archive is read again\n",
                    cache_path.c_str(), reason.c_str());
        break;
    }
    if (why != nullptr) {
      std::printf("Description cache %s %s; every archive is read again\n", cache_path.c_str(),
                  why);
    }
  }
  unsigned workers = WorkerCount(settings_);
  if (workers > 1) {
    ArchiveWalk shared;
    shared.settings = &settings_;
    shared.formats = &formats_;
    shared.start_dir = start_dir_;
    workers_ = std::make_unique<ArchiveWorkers>(shared, area_, cache_ != nullptr, workers);
    if (!workers_->Start()) workers_.reset();
  }
}

std::size_t ArchiveStep::window() const { return workers_ ? workers_->window() : 1; }

// Worth a job: an archive whose members the cache does not hold and whose unpacker is named
// by an absolute path (a relative one resolves against TMPDIR).
void ArchiveStep::Ahead(const std::string& name) {
  if (!workers_) return;
  std::uint8_t format = formats_.Find(name);
  if (format == kNoFormat) return;
  const FormatEntry& entry = formats_.entries[format];
  if (entry.kind != FormatKind::kArchive) return;
  // Without the archive's identity: the list's turn takes it anyway, and an entry that no
  // longer fits it (the archive changed) is read then, in the list's own thread.
  std::uint32_t found = DescriptionCache::kNoEntry;
  if (cache_) {
    found = cache_->Find(start_dir_, name);
    found_ahead_.emplace_back(name, found);
  }
  if (!IsAbsolutePath(entry.unpacker)) return;
  if (cache_ && cache_->Knows(found, RecipeOf(format))) return;
  workers_->Submit(name, format);
}

ArchiveWalk ArchiveStep::WalkOf(const std::string& name, std::uint8_t format) const {
  ArchiveWalk walk;
  walk.settings = &settings_;
  walk.formats = &formats_;
  walk.format = format;
  walk.name = name;
  walk.archive_path = PathIn(start_dir_, name);
  walk.start_dir = start_dir_;
  return walk;
}

ArchiveOutcome ArchiveStep::Read(const std::string& name, DescriptionBuffer& text,
                                 std::size_t& bytes) {
  bytes = 0;
  text.line_count = 0;
  std::uint8_t format = formats_.Find(name);
  if (format == kNoFormat || formats_.entries[format].kind != FormatKind::kArchive) {
    return ArchiveOutcome::kNothing;
  }

  // The archive's cache entry, or none when there is no cache or the archive cannot be looked
  // up (it is then read as without a cache). Taken before the archive is read, so that a
  // change while it is read shows as another identity on the next run.
  platform::FileIdentity identity;
  CachedArchive* cached = nullptr;
  if (cache_ && area_ != nullptr && area_->Identity(name, identity)) {
    // The list reads a part of the names that Ahead saw, in the same order.
    std::uint32_t found = DescriptionCache::kNoEntry;
    for (auto at = found_ahead_.begin(); at != found_ahead_.end(); ++at) {
      if (at->first != name) continue;
      found = at->second;
      found_ahead_.erase(found_ahead_.begin(), at + 1);
      break;
    }
    cached = &cache_->Open(found, start_dir_, name, identity, RecipeOf(format));
  }
  // What a worker already read of this archive, when one did. When the archive changed since
  // (an upload completed, a replacement renamed in), that is not what the cache keeps under
  // its identity now: the archive is read again.
  std::unique_ptr<ArchiveRead> ahead = workers_ ? workers_->Take(name) : nullptr;
  if (ahead && cached != nullptr &&
      !(ahead->identified && ahead->identity == identity && cached->empty())) {
    ahead.reset();
  }

  ArchiveRead own;
  ArchiveRead* read = &own;
  if (ahead) {
    read = ahead.get();
    if (cached != nullptr) {
      cached->members = std::move(read->record.members);
      cached->spoiled = cached->spoiled || read->record.spoiled;
    }
    if (read->outcome == ArchiveOutcome::kDescribed) {
      std::swap(text.data, read->text.data);
      text.line_count = read->text.line_count;
    }
  }
  // A worker that could not go on leaves the rest of the members to the list.
  if (!read->complete) {
    WalkMembers(WalkOf(name, format), DescriptionMembers(settings_, name), cached, text, *read);
  }
  Tell(name, *read);
  if (read->outcome == ArchiveOutcome::kDescribed) bytes = read->bytes;
  return read->outcome;
}

void ArchiveStep::Tell(const std::string& name, const ArchiveRead& read) {
  switch (read.outcome) {
    case ArchiveOutcome::kNothing:
      // Looked into only for the report: it costs a listing of the archive.
      if (report_.enabled()) {
        const FormatEntry& entry = formats_.entries[formats_.Find(name)];
        report_.GaveNothing(name, WhyNothing(PathIn(start_dir_, name), entry.extension,
                                             DescriptionMembers(settings_, name)));
      }
      break;
    case ArchiveOutcome::kDescribed:
      report_.NoteMember(read.member);
      break;
    case ArchiveOutcome::kArchiverError:
      std::fputs(" Archiver error", stdout);
      report_.ArchiverError(name, read.member, read.program);
      break;
    case ArchiveOutcome::kTimeLimit:
      std::printf(" Archiver stopped after %u s", settings_.time_limit);
      report_.TimeLimit(name, read.member, read.program, settings_.time_limit);
      break;
  }
}

const std::string& ArchiveStep::RecipeOf(std::uint8_t format) {
  if (recipes_.size() <= format) recipes_.resize(format + 1u);
  std::string& recipe = recipes_[format];
  if (recipe.empty()) {
    const FormatEntry& entry = formats_.entries[format];
    recipe = ExtractionRecipe(entry.unpacker, entry.extract, settings_.builtin_read);
  }
  return recipe;
}

void ArchiveStep::StopWorkers() { workers_.reset(); }

// Only a run whose list is complete replaces the cache: a run that ends before keeps the old
// one whole.
void ArchiveStep::Finish() {
  StopWorkers();
  if (!cache_) return;
  std::string why;
  if (!cache_->Write(cache_path_, start_dir_, why) && why.empty()) why = platform::LastErrorText();
  if (!why.empty()) {
    std::printf("Error write description cache %s: %s\n", cache_path_.c_str(), why.c_str());
  }
}

}  // namespace lomarix
