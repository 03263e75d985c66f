#include "filelist/archive.h"

#include <cstdio>
#include <optional>

#include "archive/builtin_reader.h"
#include "archive/description_cache.h"
#include "archive/unpacker.h"
#include "core/fatal.h"
#include "core/run.h"
#include "filelist/description_file.h"
#include "filelist/prefetch.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

const FormatEntry* MemberFormat(const Run& run, const std::string& member) {
  std::uint8_t member_format = run.formats.Find(member);
  return member_format == kNoFormat ? nullptr : &run.formats.entries[member_format];
}

// The archive's cache entry, or nullptr when there is no cache or the archive cannot be
// looked up (it is then read as without a cache). Taken before the archive is read, so that a
// change while it is read shows as another identity on the next run.
CachedArchive* CacheEntry(Run& run, const std::string& name, const FormatEntry& entry,
                          platform::FileIdentity& identity) {
  if (!run.diz_cache || !run.area) return nullptr;
  if (!run.area->Identity(name, identity)) return nullptr;
  return &run.diz_cache->Open(StartDirPath(run, name), identity,
                              ExtractionRecipe(entry.unpacker, entry.extract,
                                               run.settings.builtin_read));
}

// What the unpacker left in TMPDIR, for the cache: the bytes, or that there was nothing.
void RememberExtracted(CachedArchive& cached, const std::string& member, int status,
                       const std::string& temp_path) {
  // A killed or timed-out unpacker says nothing about the archive.
  if (status < 0 || status >= 128) {
    cached.spoiled = true;
    return;
  }
  LineReader reader;
  if (!reader.Open(temp_path, FileMode::kBytes)) {
    cached.Remember(member, false, std::string());
    return;
  }
  if (reader.Size() > static_cast<long>(kCachedMemberCap)) {
    cached.spoiled = true;
    return;
  }
  std::string bytes;
  reader.ReadRest(bytes);
  // The reader takes room in large steps; the cache keeps thousands of these.
  bytes.shrink_to_fit();
  cached.Remember(member, true, std::move(bytes));
}

}  // namespace

std::uint16_t DescriptionFromFormat(Run& run, const std::string& name, std::uint8_t format_index) {
  run.description.line_count = 0;
  const FormatEntry& entry = run.formats.entries[format_index];
  if (entry.kind == FormatKind::kDescriptionFile) {
    return static_cast<std::uint16_t>(ReadDescriptionFile(run.description, run.settings.terminators,
                                                          StartDirPath(run, name), &entry,
                                                          ListCodePage(run.settings.index_cp)));
  }
  if (entry.kind != FormatKind::kArchive) return 0;

  platform::FileIdentity identity;
  CachedArchive* cached = CacheEntry(run, name, entry, identity);
  // What a worker already read of this archive, when one did. When the archive changed since
  // (an upload completed, a replacement renamed in), that is not what the cache keeps under
  // its identity now: the archive is read again.
  std::unique_ptr<ArchiveResult> ahead = run.prefetch ? run.prefetch->Take(name) : nullptr;
  if (ahead && cached != nullptr && !(ahead->identified && ahead->identity == identity)) {
    ahead.reset();
  }
  for (const std::string& member : DescriptionMembers(run, name)) {
    // An unchanged archive gives what it gave last time, read from the same bytes.
    if (const CachedMember* known = cached != nullptr ? cached->Member(member) : nullptr) {
      if (!known->found) continue;
      std::uint16_t result = static_cast<std::uint16_t>(
          ReadDescriptionBytes(run.description, run.settings.terminators, known->bytes,
                               MemberFormat(run, member), ListCodePage(run.settings.index_cp)));
      if (result != 0) {
        run.report.NoteMember(member);
        return result;
      }
      continue;
    }

    MemberResult* done = ahead ? ahead->Find(member) : nullptr;
    if (done != nullptr) done->taken = true;
    bool read_by_reader = done != nullptr && (done->kind == MemberResult::Kind::kNothing ||
                                              done->kind == MemberResult::Kind::kBytes ||
                                              done->kind == MemberResult::Kind::kStopped);
    if (run.settings.builtin_read && (done == nullptr || read_by_reader)) {
      MemberRead read;
      if (done != nullptr) {
        read.status = done->kind == MemberResult::Kind::kNothing   ? MemberStatus::kNothing
                      : done->kind == MemberResult::Kind::kStopped ? MemberStatus::kStopped
                                                                   : MemberStatus::kFound;
        read.bytes = std::move(done->bytes);
        read.cut = done->cut;
      } else {
        read = ReadArchiveMember(StartDirPath(run, name), member,
                               BuiltinReadLimits(run.settings.time_limit));
      }
      if (read.status == MemberStatus::kNothing) {
        if (cached != nullptr) cached->Remember(member, false, std::string());
        continue;
      }
      // Stopped as an unpacker is at its time limit, and told the same way.
      if (read.status == MemberStatus::kStopped) {
        if (cached != nullptr) cached->spoiled = true;
        std::printf(" Archiver stopped after %u s", run.settings.time_limit);
        run.report.TimeLimit(name, member, kBuiltinReaderName, run.settings.time_limit);
        run.description.line_count = 0;
        return kArchiverNotStarted;
      }
      if (read.status == MemberStatus::kFound) {
        if (cached != nullptr) {
          if (read.cut) {
            cached->spoiled = true;
          } else {
            cached->Remember(member, true, read.bytes);
          }
        }
        std::uint16_t result = static_cast<std::uint16_t>(
            ReadDescriptionBytes(run.description, run.settings.terminators, std::move(read.bytes),
                                 MemberFormat(run, member), ListCodePage(run.settings.index_cp)));
        if (result != 0) {
          run.report.NoteMember(member);
          return result;
        }
        continue;
      }
      // Not readable here: the configured unpacker gets its chance, as without the reader.
    }

    int extracted;
    std::string temp_path;
    // Runs in other areas may extract into the same configured TMPDIR at the same moment
    // (lomarix-all): one extraction there at a time, until its copy is read and removed.
    std::optional<platform::DirectoryLock> tmp_dir_hold;
    if (done != nullptr) {
      extracted = done->kind == MemberResult::Kind::kNotStarted ? -1
                  : done->kind == MemberResult::Kind::kTimedOut ? platform::kChildTimedOut
                                                                : done->status;
      temp_path = done->file;
    } else {
      if (run.settings.tmp_dir_shared) tmp_dir_hold.emplace(run.settings.tmp_dir);
      extracted = ExtractFromArchive(run, name, format_index, member);
      temp_path = run.settings.tmp_dir + member;
    }
    // A file that a failed unpacker left may be cut: it is neither listed nor remembered.
    bool failed_with_file =
        UnpackerFailed(extracted) && platform::KindOf(temp_path) == platform::EntryKind::kFile;
    if (failed_with_file) RemoveExtracted(temp_path);
    if (extracted == -1 || extracted == platform::kChildTimedOut || failed_with_file) {
      if (cached != nullptr) cached->spoiled = true;
      if (extracted != platform::kChildTimedOut) {
        std::fputs(" Archiver error", stdout);
        run.report.ArchiverError(name, member, entry.unpacker);
      } else {
        std::printf(" Archiver stopped after %u s", run.settings.time_limit);
        run.report.TimeLimit(name, member, entry.unpacker, run.settings.time_limit);
      }
      run.description.line_count = 0;
      return kArchiverNotStarted;
    }
    if (cached != nullptr) RememberExtracted(*cached, member, extracted, temp_path);
    std::uint16_t result = static_cast<std::uint16_t>(
        ReadDescriptionFile(run.description, run.settings.terminators, temp_path,
                            MemberFormat(run, member), ListCodePage(run.settings.index_cp)));
    RemoveExtracted(temp_path);
    if (result != 0) {
      run.report.NoteMember(member);
      return result;
    }
  }
  return 0;
}

}  // namespace lomarix
