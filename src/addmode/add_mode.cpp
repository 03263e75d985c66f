#include "addmode/add_mode.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/run.h"
#include "filelist/archive.h"
#include "filelist/previous_list.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr char kDizName[] = "file_id.diz";
// The archive is copied here while its packer runs, so that a failed run can be undone.
constexpr char kArchiveCopyName[] = "archive.sav";
// A list's first word is a DOS name of at most 13 characters; 15 are looked at.
constexpr std::size_t kMaxNameCopy = 15;
constexpr std::size_t kMaxListName = 13;

constexpr char kModeTitle[] = "Add diz mode:\n";
constexpr char kErrorOpen[] = "Error open %s";
constexpr char kErrorCreate[] = "Error create file";
constexpr char kAdding[] = "Add ";
constexpr char kOk[] = "Ok\n";
constexpr char kArchiverError[] = " Archiver error\n";
constexpr char kNoPacker[] = " No packer in lomarix.cfg\n";
constexpr char kCopyFailed[] = " Error copy archive\n";
constexpr char kRestoreFailed[] = " Archiver error, archive not restored\n";
constexpr char kWriteFailed[] = " Error write file\n";
constexpr char kStopped[] = " Archiver stopped after %u s\n";
constexpr char kAddedCount[] = "\nDescription added: %lu\n";

bool HasPacker(const FormatEntry& entry) {
  return !entry.packer.empty() && !SplitWords(entry.add).empty();
}

class AddWalk {
 public:
  AddWalk(Run& run, std::uint16_t column)
      : run_(run), column_(column), temp_diz_path_(run.settings.tmp_dir + kDizName) {}

  void TakeLine(std::string& line) {
    ExpandTabs(line);
    bool entry_line = !line.empty() && static_cast<unsigned char>(line[0]) > 32;
    if (entry_line) {
      if (open_) FinishEntry();
      ExamineEntry(line);
    }
    if (open_) TakeText(line);
  }

  void End() {
    if (open_) FinishEntry();
  }

  std::uint32_t added() const { return added_; }

 private:
  void ExamineEntry(const std::string& line) {
    std::string name;
    for (std::size_t i = 0; i < line.size() && name.size() < kMaxNameCopy; ++i) {
      if (static_cast<unsigned char>(line[i]) <= 32) break;
      name += line[i];
    }
    if (name.size() > kMaxListName) return;
    // The list names files of the start directory only: no path, and on a DOS file system
    // no drive or stream after a colon either.
    if (name.find_first_of(platform::kDosFileSystem ? "\\/:" : "/") != std::string::npos) return;

    std::uint8_t format_index = run_.formats.Find(name);
    if (format_index == kNoFormat) return;
    const FormatEntry& format = run_.formats.entries[format_index];
    if (format.kind != FormatKind::kArchive) return;

    // A list written on DOS names its files in upper case; the file keeps its stored name.
    name = FindNameIgnoringCase(name);
    if (name.empty()) return;

    std::printf("%-15s", name.c_str());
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
      if (FileExists(temp_diz_path_)) {
        RemoveFile(temp_diz_path_);
        std::printf(kOk);
        return;
      }
    }

    std::printf(kAdding);
    open_ = true;
    ++added_;
    name_ = name;
    format_index_ = format_index;
    written_ = 0;
    if (!diz_.Create(temp_diz_path_)) FatalError(kErrorCreate);
  }

  void TakeText(const std::string& line) {
    std::size_t at = column_;
    if (line.size() <= at || line[at] == '\n') return;
    if (run_.settings.diz_left == 'Y') {
      while (at < line.size() && line[at] == ' ') ++at;
    }
    diz_.Write(line.data() + at, line.size() - at);
    written_ += static_cast<std::uint32_t>(line.size() - at);
  }

  void FinishEntry() {
    open_ = false;
    bool written = diz_.Close();
    if (written_ == 0) {
      std::printf("\n");
      return;
    }
    // A cut description must not go into the archive.
    if (!written) {
      RemoveFile(temp_diz_path_);
      std::printf(kWriteFailed);
      return;
    }
    // Ctrl-C or a hang-up while the packer runs would leave the archive cut and take its copy
    // with the temporary directory: the signal waits until the archive is whole again.
    platform::HoldTerminatingSignals();
    const char* outcome = PackWithCopy();
    platform::ReleaseTerminatingSignals();
    RemoveFile(temp_diz_path_);
    std::printf("%s", outcome);
  }

  // Runs the packer over a copy kept in TMPDIR: a packer that fails may leave the archive
  // cut or empty, and the copy then takes its place again.
  const char* PackWithCopy() {
    std::string archive = StartDirPath(run_, name_);
    std::string copy = run_.settings.tmp_dir + kArchiveCopyName;
    if (!platform::CopyFile(archive, copy)) {
      // A copy cut short by a full disk is no use; the packer does not run without one.
      if (FileExists(copy)) RemoveFile(copy);
      return kCopyFailed;
    }
    int result = RunPacker(run_, name_, format_index_);
    if (result == 0) {
      RemoveFile(copy);
      return kOk;
    }
    if (!platform::CopyFile(copy, archive) && !platform::RenameFile(copy, archive)) {
      return kRestoreFailed;
    }
    RemoveFile(copy);
    if (result == platform::kChildTimedOut) {
      std::snprintf(stopped_, sizeof stopped_, kStopped, run_.settings.time_limit);
      return stopped_;
    }
    return kArchiverError;
  }

  Run& run_;
  std::uint16_t column_;
  std::string temp_diz_path_;
  std::uint32_t added_ = 0;
  bool open_ = false;
  std::string name_;
  std::uint8_t format_index_ = kNoFormat;
  TextWriter diz_;
  std::uint32_t written_ = 0;
  char stopped_[64] = "";
};

}  // namespace

void RunAddMode(Run& run) {
  const Settings& settings = run.settings;
  std::printf(kModeTitle);

  std::uint16_t column = ListDescriptionColumn(settings);

  LineReader list;
  if (!list.Open(settings.bbs_file, FileMode::kText)) {
    std::printf(kErrorOpen, settings.bbs_file.c_str());
    ExitProgram(1);
  }

  AddWalk walk(run, column);
  // Whole lines, however long: a piece of a long description line would otherwise begin
  // with text and be taken for an entry of its own.
  std::string line;
  while (list.ReadLine(line)) walk.TakeLine(line);
  list.Close();
  walk.End();

  std::printf(kAddedCount, static_cast<unsigned long>(walk.added()));
  ExitProgram(0);
}

int RunPacker(Run& run, const std::string& archive_name, std::uint8_t format_index) {
  const Settings& settings = run.settings;
  const FormatEntry& format = run.formats.entries[format_index];
  std::vector<std::string> argv{format.packer};
  for (std::string& word : SplitWords(format.add)) argv.push_back(std::move(word));
  argv.push_back(StartDirPath(run, archive_name));
  argv.push_back(kDizName);

  bool hide = settings.hide_stdout == 'Y';
  if (hide) platform::HideStandardStreams();
  // The packer is given the bare name, so the member is stored without a directory; run
  // anywhere else, it would take a file_id.diz of the file area instead.
  int result = -1;
  if (ChangeDir(settings.tmp_dir)) {
    result = platform::RunProgram(argv, {settings.time_limit, 0});
    ChangeDir(run.start_dir);
  }
  if (hide) platform::RestoreStandardStreams();
  return result;
}

}  // namespace lomarix
