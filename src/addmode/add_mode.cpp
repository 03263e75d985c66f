#include "addmode/add_mode.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_family.h"
#include "archive/builtin_reader.h"
#include "archive/unpacker.h"
#include "core/fatal.h"
#include "core/run.h"
#include "filelist/list_columns.h"
#include "filelist/list_entry.h"
#include "filelist/list_line.h"
#include "platform/child.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "platform/temp_dir.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr char kDizName[] = "file_id.diz";
// The packer works on a copy of the archive in a directory of its own in TMPDIR; only a
// result that holds every member of the archive takes the archive's place.
constexpr char kWorkDirPrefix[] = "pack.";

constexpr char kModeTitle[] = "Add diz mode:\n";
constexpr char kErrorOpen[] = "Error open %s";
constexpr char kErrorCreate[] = "Error create file";
constexpr char kAdding[] = "Add ";
constexpr char kOk[] = "Ok\n";
constexpr char kArchiverError[] = " Archiver error\n";
constexpr char kNoPacker[] = " No packer in lomarix.cfg\n";
constexpr char kCopyFailed[] = " Error copy archive\n";
constexpr char kLinkRefused[] = " Archiver error, the archive is a symbolic link\n";
constexpr char kReplaceFailed[] = " Error replace archive\n";
constexpr char kWriteFailed[] = " Error write file\n";
constexpr char kStopped[] = " Archiver stopped after %u s\n";
constexpr char kAddedCount[] = "\nDescription added: %lu\n";

bool HasPacker(const FormatEntry& entry) {
  return !entry.packer.empty() && !SplitWords(entry.add).empty();
}

// What an archive of a known extension must be read as: a ZIP that arrived as .lzh would
// otherwise be replaced by a new LZH holding the description alone.
bool FamilyFits(const std::string& extension, const std::string& family) {
  const char* wanted = FamilyOfExtension(extension);
  return wanted == nullptr || family == wanted;
}

// An encrypted description is one the archive holds, though no unpacker extracts it.
bool HoldsEncryptedDescription(const MemberList& list) {
  if (list.status != ListStatus::kListed) return false;
  for (const ArchiveMember& member : list.members) {
    if (member.regular && member.encrypted && AtArchiveRoot(member.name) &&
        EqualIgnoringCase(member.name, kDizName)) {
      return true;
    }
  }
  return false;
}

// Every member the archive held is in the result, with its size, but for the description
// that the packer was to replace, which must be there now.
bool HoldsEveryMember(const MemberList& before, const MemberList& after,
                      const std::string& member) {
  if (after.status != ListStatus::kListed || after.family != before.family) return false;
  std::vector<bool> used(after.members.size(), false);
  bool has_description = false;
  for (std::size_t i = 0; i < after.members.size(); ++i) {
    if (AtArchiveRoot(after.members[i].name) && EqualIgnoringCase(after.members[i].name, member)) {
      has_description = true;
      used[i] = true;
    }
  }
  if (!has_description) return false;
  for (const ArchiveMember& old : before.members) {
    if (AtArchiveRoot(old.name) && EqualIgnoringCase(old.name, member)) continue;
    bool found = false;
    for (std::size_t i = 0; i < after.members.size() && !found; ++i) {
      const ArchiveMember& now = after.members[i];
      if (used[i] || now.name != old.name) continue;
      if (old.size >= 0 && now.size >= 0 && old.size != now.size) continue;
      used[i] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

// An archive up to this size is read once, listed from memory and copied from the same bytes:
// each listing of a small archive by its name cost more system calls than the packer's run
// beside it.
constexpr std::size_t kHeldWhole = 256 * 1024;

MemberList ListHeldWhole(const std::string& path) {
  std::string bytes;
  unsigned mode = 0;
  return platform::ReadSmallFile(path, kHeldWhole, bytes, mode)
             ? ListArchiveMembersFromMemory(path, bytes)
             : ListArchiveMembers(path);
}

class AddWalk {
 public:
  // With -f and a TMPDIR of the run's own, the description file is kept from one archive to
  // the next and rewritten: making and deleting a file per archive cost more than the
  // checks of the upload.
  AddWalk(Run& run, const EntryColumns& entries, bool own_tmp)
      : run_(run),
        entries_(entries),
        temp_diz_path_(run.settings.tmp_dir + kDizName),
        reuse_diz_(own_tmp && run.settings.force_flag) {}

  void TakeLine(std::string& line) {
    // A NUL ends the line's text, as the list readers see it, but not the line.
    CleanListLine(line, ZeroByte::kEndsText);
    // Read as the list run reads it, so that no column of the list reaches the archive.
    std::size_t from = entries_.Start(line);
    if (IsEntryLine(line)) {
      if (open_) FinishEntry();
      ExamineEntry(line, entries_.long_form());
    }
    if (open_) TakeText(line, from);
  }

  void End() {
    if (open_) FinishEntry();
    if (diz_kept_) RemoveFile(temp_diz_path_);
    diz_kept_ = false;
  }

  std::uint32_t added() const { return added_; }

  void RemoveWorkDir() {
    if (!work_.empty()) platform::RemoveTree(work_);
    work_.clear();
  }

 private:
  void ExamineEntry(const std::string& line, bool long_form) {
    std::string name;
    if (!long_form || LongEntryNameEnd(line, name) == std::string::npos) {
      name = EntryWord(line);
      if (name.size() > kMaxListName) return;
    }
    // The list names files of the start directory only: no path, and on a DOS file system
    // no drive or stream after a colon either.
    if (name.find_first_of(platform::DosFileSystem() ? "\\/:" : "/") != std::string::npos) return;

    std::uint8_t format_index = run_.formats.Find(name);
    if (format_index == kNoFormat) return;
    const FormatEntry& format = run_.formats.entries[format_index];
    if (format.kind != FormatKind::kArchive) return;

    // A list written on DOS names its files in upper case; the file keeps its stored name.
    name = FindNameIgnoringCase(name);
    if (name.empty()) return;

    std::printf("%-15s", ConsoleSafe(name).c_str());
    if (!HasPacker(format)) {
      std::printf(kNoPacker);
      return;
    }
    if (!run_.settings.force_flag) {
      int extracted = ExtractFromArchive(run_, name, format_index, kDizName);
      if (extracted == -1) {
        std::printf(kArchiverError);
        return;
      }
      if (extracted == platform::kChildTimedOut) {
        std::printf(kStopped, run_.settings.time_limit);
        return;
      }
      // The extraction leaves a member stored in another letter case under this name too.
      if (platform::CanOpenForReading(temp_diz_path_)) {
        RemoveFile(temp_diz_path_);
        std::printf(kOk);
        return;
      }
      // An encrypted description cannot be extracted without its password, but the archive
      // holds one all the same.
      if (HoldsEncryptedDescription(ListArchiveMembers(StartDirPath(run_, name)))) {
        std::printf(kOk);
        return;
      }
    }

    std::printf(kAdding);
    open_ = true;
    name_ = name;
    format_index_ = format_index;
    written_ = 0;
    bool reused = diz_kept_ && diz_.Rewrite(temp_diz_path_);
    diz_kept_ = false;
    if (!reused) {
      RemoveFile(temp_diz_path_);
      if (!diz_.CreateNew(temp_diz_path_)) FatalError(kErrorCreate);
    }
  }

  void TakeText(const std::string& line, std::size_t from) {
    std::size_t at = from;
    if (line.size() <= at || line[at] == '\n') return;
    if (run_.settings.diz_left) {
      while (at < line.size() && line[at] == ' ') ++at;
    }
    diz_.Write(line.data() + at, line.size() - at);
    written_ += static_cast<std::uint32_t>(line.size() - at);
  }

  void FinishEntry() {
    open_ = false;
    bool written = diz_.Close();
    if (written_ == 0) {
      diz_kept_ = reuse_diz_ && written;
      std::printf("\n");
      return;
    }
    // A cut description must not go into the archive.
    if (!written) {
      RemoveFile(temp_diz_path_);
      std::printf(kWriteFailed);
      return;
    }
    std::string diz = temp_diz_path_;
    const char* outcome = PackIntoCopy(diz);
    if (reuse_diz_ && diz == temp_diz_path_) {
      diz_kept_ = true;
    } else {
      RemoveFile(diz);
      if (diz != temp_diz_path_) RemoveFile(temp_diz_path_);
    }
    if (outcome == kOk) ++added_;
    std::printf("%s", outcome);
  }

  // The packer runs over a copy in a directory of its own in TMPDIR, so that whatever it
  // does beside its archive (jlha renames the old one to NAME.bak) stays there, and the
  // archive is replaced only by a result that holds every member it held. `diz` is the
  // description file, renamed when the archive stores its description in another case.
  const char* PackIntoCopy(std::string& diz) {
    const FormatEntry& format = run_.formats.entries[format_index_];
    std::string archive = StartDirPath(run_, name_);
    // Written through, a link would change a file outside the area.
    if (platform::KindOf(archive) == platform::EntryKind::kLink) return kLinkRefused;
    std::string bytes;
    unsigned mode = 0;
    bool held = platform::ReadSmallFile(archive, kHeldWhole, bytes, mode);
    MemberList before =
        held ? ListArchiveMembersFromMemory(archive, bytes) : ListArchiveMembers(archive);
    bool checked = before.status != ListStatus::kUnavailable;
    if (before.status == ListStatus::kUnreadable ||
        (checked && !FamilyFits(format.extension, before.family))) {
      return kArchiverError;
    }
    // A description stored as FILE_ID.DIZ is replaced under that name, not joined by a second;
    // where the archive holds it under several cases, each is replaced, so that the member a
    // reader takes (the exact name before the others) holds the new text.
    std::vector<std::string> members;
    for (const ArchiveMember& old : before.members) {
      if (AtArchiveRoot(old.name) && EqualIgnoringCase(old.name, kDizName) &&
          std::find(members.begin(), members.end(), old.name) == members.end()) {
        members.push_back(old.name);
      }
    }
    if (members.empty()) members.push_back(kDizName);

    const std::string& work = WorkDir();
    if (work.empty()) return kCopyFailed;
    // The copy keeps the archive's name where a packer could read it as a name; else a
    // plain one with the format's extension.
    std::string copy_name = name_;
    if (HasPatternCharacters(copy_name) || copy_name[0] == '-') {
      copy_name = "archive." + format.extension;
    }
    std::string copy = work + copy_name;
    const char* outcome;
    if (!(held ? platform::WriteNewFile(copy, bytes, mode)
               : platform::CopyToNewFile(archive, copy))) {
      ClearWorkDir();
      outcome = kCopyFailed;
    } else {
      // Ctrl-C or a hang-up waits until the archive is either the old one or the new one;
      // the packer's time limit bounds the wait.
      platform::HoldTerminatingSignals();
      int result = 0;
      bool renamed = true;
      for (const std::string& member : members) {
        renamed = DizUnder(member, diz);
        if (!renamed) break;
        result = RunPacker(run_, copy, format_index_, member);
        if (result != 0) break;
      }
      if (!renamed) {
        outcome = kWriteFailed;
      } else if (result == platform::kChildTimedOut) {
        std::snprintf(stopped_, sizeof stopped_, kStopped, run_.settings.time_limit);
        outcome = stopped_;
      } else if (result != 0) {
        outcome = kArchiverError;
      } else if (checked && !HoldsEveryMember(before, ListHeldWhole(copy), members[0])) {
        outcome = kArchiverError;
      } else if (!platform::MoveOver(copy, archive)) {
        outcome = kReplaceFailed;
      } else {
        outcome = kOk;
      }
      ClearWorkDir();
      platform::ReleaseTerminatingSignals();
    }
    return outcome;
  }

  // Puts the description file `diz` in TMPDIR under the member's name, as the packer stores
  // the name it is given.
  bool DizUnder(const std::string& member, std::string& diz) {
    std::string renamed = run_.settings.tmp_dir + member;
    if (renamed == diz) return true;
    // Where names ignore case, the one differing only in case is the description itself.
    if (!(platform::DosFileSystem() && EqualIgnoringCase(renamed, diz))) RemoveFile(renamed);
    if (!platform::RenameFile(diz, renamed)) return false;
    diz = renamed;
    return true;
  }

  // One work directory serves the whole run: making and removing one per archive cost more
  // than the program's other work on an archive.
  const std::string& WorkDir() {
    if (work_.empty()) work_ = platform::MakeUniqueDir(run_.settings.tmp_dir, kWorkDirPrefix);
    return work_;
  }

  // Whatever the packer left beside its archive (jlha's NAME.bak) goes before the next one.
  // A directory that cannot be emptied, or that is no longer a directory of its own, is
  // given up and the next archive gets a new one.
  void ClearWorkDir() {
    if (work_.empty() || platform::EmptyDir(work_)) return;
    platform::RemoveTree(work_);
    work_.clear();
  }

  Run& run_;
  EntryColumns entries_;
  std::string temp_diz_path_;
  bool reuse_diz_;
  bool diz_kept_ = false;  // temp_diz_path_ is the file this run made, ready to rewrite
  std::uint32_t added_ = 0;
  bool open_ = false;
  std::string name_;
  std::uint8_t format_index_ = kNoFormat;
  TextWriter diz_;
  std::uint32_t written_ = 0;
  char stopped_[64] = "";
  std::string work_;
};

// Runs in other areas may share a configured TMPDIR (lomarix-all runs several at once), where
// the fixed name file_id.diz would carry one area's description into another's archive: each
// run packs in a directory of its own there. A relative packer or unpacker path still counts
// from TMPDIR, as in the list run (a format with PACKER= alone unpacks with that path too).
// False when the configured TMPDIR itself is used.
bool UseOwnDirectory(Run& run) {
  // The children run in the directory of their own, where a relative TMPDIR (and the archive's
  // copy in a relative directory) would no longer name the same place.
  std::string base = run.settings.tmp_dir;
  if (!IsAbsolutePath(base)) base = StartDirPath(run, base);
  std::string own = platform::MakeWorkerRoot(base);
  if (own.empty()) return false;
  for (std::size_t i = 0; i < run.formats.count; ++i) {
    FormatEntry& entry = run.formats.entries[i];
    for (std::string* program : {&entry.packer, &entry.unpacker}) {
      if (!program->empty() && !IsAbsolutePath(*program)) *program = base + *program;
    }
  }
  run.settings.tmp_dir = own;
  return true;
}

}  // namespace

void RunAddMode(Run& run) {
  bool own_tmp = !run.settings.tmp_dir_configured || UseOwnDirectory(run);
  const Settings& settings = run.settings;
  std::printf(kModeTitle);

  EntryColumns entries = ListEntryColumns(settings, run.layout);

  ListLineReader list;
  if (!list.Open(settings.bbs_file, FileMode::kText)) {
    std::printf(kErrorOpen, settings.bbs_file.c_str());
    ExitProgram(1);
  }

  AddWalk walk(run, entries, own_tmp);
  std::string line;
  while (list.Next(line)) walk.TakeLine(line);
  list.Close();
  walk.End();
  walk.RemoveWorkDir();

  std::printf(kAddedCount, static_cast<unsigned long>(walk.added()));
  ExitProgram(0);
}

int RunPacker(Run& run, const std::string& archive_path, std::uint8_t format_index,
              const std::string& member) {
  const Settings& settings = run.settings;
  const FormatEntry& format = run.formats.entries[format_index];
  std::vector<std::string> argv{format.packer};
  for (std::string& word : SplitWords(format.add)) argv.push_back(std::move(word));
  argv.push_back(archive_path);
  argv.push_back(member);

  bool hide = settings.hide_stdout;
  // The packer is given the bare member name, so the member is stored without a directory;
  // run anywhere else, it would take a file_id.diz of the file area instead. The child moves
  // to TMPDIR and drops its output itself: no directory changes and no juggling of our
  // console per archive. The console shows the archive being written.
  std::fflush(stdout);
  return platform::RunProgram(argv, {settings.time_limit, 0}, {settings.tmp_dir, hide});
}

}  // namespace lomarix
