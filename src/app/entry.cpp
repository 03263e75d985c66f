#include "app/entry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "addmode/add_mode.h"
#include "config/config_path.h"
#include "archive/builtin_reader.h"
#include "core/fatal.h"
#include "app/options.h"
#include "core/run.h"
#include "config/config_reader.h"
#include "filelist/list_guard.h"
#include "filelist/list_mode.h"
#include "filelist/list_writer.h"
#include "index/index_mode.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "util/paths.h"

namespace lomarix {

void ProgramEntry(int argc, char** argv) {
  platform::SettleTimeZone();
  std::fputs("\nLomarix v1.7  Filelist generator \n", stdout);
  std::fputs("Free software for BBS file areas, made by the Lomarix team\n\n", stdout);

  Run run;
  AllocateDescriptionBuffer(run);
  const char* argv0 = argc > 0 ? argv[0] : nullptr;
  std::string program_path = platform::OwnProgramPath(argv0);
  const char* env_config = std::getenv("LOMARIX_CFG");
  // Read first, so that --help, --version and the area's own directory need no configuration.
  CommandLine line = ParseCommandLine(argc, argv);
  if (line.result == OptionsResult::kVersion) {
    PrintVersion();
    ExitProgram(0);
  }
  if (line.result == OptionsResult::kRun && !line.area.empty() && !ChangeDir(line.area)) {
    FatalError("Error set area path!\n" + line.area + ": cannot be entered");
  }
  run.start_dir = platform::CurrentDir();
  run.config_path =
      FindConfigPath(env_config, program_path, platform::SystemConfigDir(), run.start_dir);
  if (line.result == OptionsResult::kHelp) {
    PrintHelp(ProgramName(argv0), DescribeConfigLookup(env_config, program_path,
                                                       platform::SystemConfigDir(),
                                                       run.config_path));
    ExitProgram(0);
  }
  run.formats.count = 0;
  run.formats.Clear();
  switch (ReadConfiguration(run.config_path, run.settings, run.formats)) {
    case ConfigStatus::kCannotOpen:
      FatalError("Error in lomarix.cfg\n" + run.config_path +
                 ": no such file, or it cannot be read");
    case ConfigStatus::kNoFormat:
      FatalError("Error in lomarix.cfg\n" + run.config_path +
                 ": no ARCHIVE= or F_EXT= line declares a format");
    default:
      break;
  }

  switch (line.result) {
    case OptionsResult::kUsage:
      PrintUsage(ProgramName(argv0));
      ExitProgram(0);
    case OptionsResult::kIllegal:
      if (line.illegal_word.empty()) FatalError("Illegal option!");
      FatalError("Illegal option!\n" + line.illegal_word + " is neither a key nor a directory");
    default:
      break;
  }
  ApplyOptions(line, run.settings);

  run.layout = ComputeColumnLayout(run.settings);

  if (run.settings.builtin_read && !BuiltinReaderAvailable()) {
    // A configuration from another system still works: its unpackers read every archive.
    std::fputs("BUILTINREAD=Y ignored: this program has no built-in archive reader, the "
               "unpackers are used\n", stdout);
    run.settings.builtin_read = false;
  }

  // One run at a time per list, in every mode: two overlapping runs would each take the other's
  // backup for the old list. A list whose directory cannot be written goes unlocked; no run
  // can replace it there either. A lock that is there but cannot be taken (a directory, a
  // link) may be held by a script all the same. The lock's name ignores the list's letter
  // case, so it is taken before the list is looked for: the holder may be just making a
  // FILES.BBS.
  std::string lock = ListLockPath(run.settings.bbs_file);
  platform::LockResult locked = platform::LockFileExclusive(lock, run.settings.lock_wait);
  if (locked == platform::LockResult::kBusy || locked == platform::LockResult::kUnavailable) {
    FatalError(FindList(run.settings.bbs_file).path + " is in use by another run (lock " + lock +
               "); nothing was changed");
  }
  // A FILES.BBS copied from DOS is the list in every mode, and keeps its name.
  // A list run reads its area once: the scan takes the names this lookup read.
  bool list_run = !run.settings.add_flag && !run.settings.index_flag;
  ListDirectory list_dir;
  if (list_run) {
    list_dir.entries = std::make_unique<platform::DirectorySnapshot>();
    list_dir.dir = run.settings.bbs_file.substr(0, LastPathComponent(run.settings.bbs_file));
  }
  FoundList list = FindList(run.settings.bbs_file, list_dir.entries.get());
  if (!list.passed_over.empty()) {
    std::printf("%s and %s differ only in letter case; %s is the list\n", list.path.c_str(),
                list.passed_over.c_str(), list.path.c_str());
  }
  run.settings.bbs_file = list.path;
  // Every mode reads the list, and the list mode writes it.
  RefuseUntrustedLinks(list.path);
  // A list cut by a killed run would put cut descriptions into the archives for good, and the
  // next list run would then read them back from there; only that run can make it whole.
  if ((run.settings.add_flag || run.settings.index_flag) &&
      ListLeftUnfinished(list.path, ListLiesOutside(list.path, run.start_dir))) {
    FatalError(list.path + " is not complete, the last run did not finish; list the area first");
  }

  // Without a configured TMPDIR a private one is made; a shared /tmp is no place for fixed
  // names such as file_id.diz.
  if (!run.settings.tmp_dir_configured) {
    std::string why;
    run.settings.tmp_dir = platform::MakePrivateTempDir(why);
    if (run.settings.tmp_dir.empty()) {
      FatalError(why.empty() ? "Error set temp path!" : "Error set temp path!\n" + why);
    }
  } else if (run.settings.add_flag || !run.settings.index_flag) {
    // A configured one may be shared (TMPDIR=/tmp in an old file, or a directory that another
    // user made first), where a planted link would redirect what the program writes.
    std::string why;
    std::string usable = platform::PrepareConfiguredTempDir(run.settings.tmp_dir, why);
    if (usable.empty()) FatalError("Error set temp path!\n" + why);
    run.settings.tmp_dir_shared = usable == run.settings.tmp_dir;
    run.settings.tmp_dir = usable;
  }

  if (run.settings.add_flag) RunAddMode(run);
  if (run.settings.index_flag) RunIndexMode(run);
  RunListMode(run, std::move(list_dir));
}

}  // namespace lomarix
