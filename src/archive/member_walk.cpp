#include "archive/member_walk.h"

#include <optional>

#include "archive/builtin_reader.h"
#include "archive/description_file.h"
#include "archive/unpacker.h"
#include "platform/child.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "util/code_tables.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

const FormatEntry* MemberFormat(const FormatTable& formats, const std::string& member) {
  std::uint8_t index = formats.Find(member);
  return index == kNoFormat ? nullptr : &formats.entries[index];
}

// What the unpacker left, for the cache: the bytes, or that there was nothing.
void RememberExtracted(CachedArchive& record, const std::string& member, int status,
                       const std::string& temp_path) {
  // A killed or timed-out unpacker says nothing about the archive.
  if (status < 0 || status >= 128) {
    record.spoiled = true;
    return;
  }
  LineReader reader;
  if (!reader.Open(temp_path, FileMode::kBytes)) {
    record.Remember(member, false, std::string());
    return;
  }
  if (reader.Size() > static_cast<long>(kCachedMemberCap)) {
    record.spoiled = true;
    return;
  }
  std::string bytes;
  reader.ReadRest(bytes);
  // The reader takes room in large steps; the cache keeps thousands of these.
  bytes.shrink_to_fit();
  record.Remember(member, true, std::move(bytes));
}

// The directory a member is extracted into, with a trailing separator: TMPDIR for the list's
// own read, else a fresh one of the job's; "" when that cannot be made.
std::string ExtractDir(const ArchiveWalk& walk, ArchiveRead& read, std::size_t& made) {
  if (walk.worker_root.empty()) return walk.settings->tmp_dir;
  if (read.job_dir.empty()) {
    std::string job_dir = walk.worker_root + "job" + std::to_string(walk.job_number);
    if (!platform::MakePrivateDirectory(job_dir)) return "";
    read.job_dir = job_dir + platform::PathSeparator();
  }
  std::string member_dir = read.job_dir + "m" + std::to_string(made++);
  if (!platform::MakePrivateDirectory(member_dir)) return "";
  return member_dir + platform::PathSeparator();
}

void Ended(ArchiveRead& read, ArchiveOutcome outcome, const std::string& member,
           const std::string& program) {
  read.outcome = outcome;
  read.member = member;
  read.program = program;
  read.complete = true;
}

}  // namespace

ArchiveRead::~ArchiveRead() {
  if (!job_dir.empty()) platform::RemoveTree(job_dir);
}

std::vector<std::string> DescriptionMembers(const Settings& settings, const std::string& name) {
  std::vector<std::string> members;
  for (const std::string& alt_name : settings.alt_diz) {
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

void WalkMembers(const ArchiveWalk& walk, const std::vector<std::string>& members,
                 CachedArchive* record, DescriptionBuffer& text, ArchiveRead& read) {
  const Settings& settings = *walk.settings;
  const FormatEntry& entry = walk.formats->entries[walk.format];
  const std::optional<DosCodePage> page = ListCodePage(settings.index_cp, settings.index_tie_cp);
  const bool in_worker = !walk.worker_root.empty();
  // The member directories a worker made so far; each extraction gets a fresh one.
  std::size_t made = 0;
  auto described = [&](const std::string& member, std::size_t used) {
    if (used == 0) return false;
    Ended(read, ArchiveOutcome::kDescribed, member, std::string());
    read.bytes = used;
    return true;
  };

  for (; read.next < members.size(); ++read.next) {
    const std::string& member = members[read.next];
    const FormatEntry* member_format = MemberFormat(*walk.formats, member);
    // An unchanged archive gives what it gave last time, read from the same bytes.
    if (std::optional<CachedMemberView> known =
            record != nullptr ? record->Member(member) : std::nullopt) {
      if (!known->found) continue;
      std::size_t used =
          ReadDescriptionBytes(text, settings.terminators, known->bytes, member_format, page);
      if (described(member, used)) return;
      continue;
    }

    if (settings.builtin_read) {
      MemberRead got =
          ReadArchiveMember(walk.archive_path, member, BuiltinReadLimits(settings.time_limit));
      if (got.status == MemberStatus::kNothing) {
        if (record != nullptr) record->Remember(member, false, std::string());
        continue;
      }
      // Stopped as an unpacker is at its time limit, and told the same way.
      if (got.status == MemberStatus::kStopped) {
        if (record != nullptr) record->spoiled = true;
        Ended(read, ArchiveOutcome::kTimeLimit, member, kBuiltinReaderName);
        return;
      }
      if (got.status == MemberStatus::kFound) {
        if (record != nullptr) {
          if (got.cut) {
            record->spoiled = true;
          } else {
            record->Remember(member, true, got.bytes);
          }
        }
        std::size_t used =
            ReadDescriptionBytes(text, settings.terminators, got.bytes, member_format, page);
        if (described(member, used)) return;
        continue;
      }
      // Not readable here: the configured unpacker gets its chance, as without the reader.
    }

    // Runs in other areas may extract into the same configured TMPDIR at the same moment
    // (lomarix-all): one extraction there at a time, until its copy is read and removed.
    std::optional<platform::DirectoryLock> tmp_dir_hold;
    if (!in_worker && settings.tmp_dir_shared) tmp_dir_hold.emplace(settings.tmp_dir);
    // Where a worker cannot make a directory, the list goes on from this member itself.
    std::string dir = ExtractDir(walk, read, made);
    if (dir.empty()) return;
    ExtractRequest request;
    request.entry = &entry;
    request.archive_path = walk.archive_path;
    request.member = member;
    request.work_dir = dir;
    request.time_limit = settings.time_limit;
    request.hide = in_worker || settings.hide_stdout;
    request.in_worker = in_worker;
    int status = ExtractMember(request);
    std::string temp_path = dir + member;
    // A file that a failed unpacker left may be cut: it is neither listed nor remembered. A
    // worker's files go with its job's directory.
    bool failed_with_file =
        UnpackerFailed(status) && platform::KindOf(temp_path) == platform::EntryKind::kFile;
    if (failed_with_file && !in_worker) RemoveExtracted(temp_path);
    if (status == -1 || status == platform::kChildTimedOut || failed_with_file) {
      if (record != nullptr) record->spoiled = true;
      Ended(read,
            status == platform::kChildTimedOut ? ArchiveOutcome::kTimeLimit
                                               : ArchiveOutcome::kArchiverError,
            member, entry.unpacker);
      return;
    }
    if (record != nullptr) RememberExtracted(*record, member, status, temp_path);
    std::size_t used =
        ReadDescriptionFile(text, settings.terminators, temp_path, member_format, page);
    if (!in_worker) RemoveExtracted(temp_path);
    if (described(member, used)) return;
  }
  read.complete = true;
}

}  // namespace lomarix
