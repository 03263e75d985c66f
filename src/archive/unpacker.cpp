#include "archive/unpacker.h"

#include <cstdio>

#include "core/fatal.h"
#include "core/run.h"
#include "platform/child.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// Archives made on DOS store FILE_ID.DIZ in upper case and the unpackers here keep the stored
// case, so the extracted copy may differ from the asked-for name in the case of its letters.
// Entries of every kind count; the exact name is not among the variants.
std::vector<std::string> CaseVariants(const std::string& tmp_dir, const std::string& member) {
  std::vector<std::string> variants;
  for (std::string& found : platform::EntriesIn(tmp_dir)) {
    if (found != member && EqualIgnoringCase(found, member)) variants.push_back(std::move(found));
  }
  return variants;
}

bool ReachedFileLimit(const std::string& path) {
  if (!platform::IsPlainFile(path)) return false;
  return platform::GetFileFacts(path).size >= kUnpackedFileLimit;
}

// A directory, link, device or whole tree under the member's name is nothing extracted. It
// goes (a tree with all below it, links removed and never followed) and must never stop this
// run or a later one, also when it cannot be removed: only a plain file is ever read.
void RemoveUnlessPlainFile(const std::string& path) {
  if (platform::KindOf(path) != platform::EntryKind::kFile) platform::RemoveTree(path);
}

void PrintFreeMemory() {
  // The figure has always been an unsigned 32-bit number of bytes.
  std::uint64_t free_bytes = platform::FreeMemory();
  if (free_bytes > 0xFFFFFFFFu) free_bytes = 0xFFFFFFFFu;
  std::printf("\nFree memory: %lu bytes\n", static_cast<unsigned long>(free_bytes));
}

}  // namespace

int ExtractFromArchive(Run& run, const std::string& name, std::uint8_t format_index,
                       const std::string& member) {
  ExtractRequest request;
  request.entry = &run.formats.entries[format_index];
  request.archive_path = StartDirPath(run, name);
  request.member = member;
  request.work_dir = run.settings.tmp_dir;
  request.time_limit = run.settings.time_limit;
  request.hide = run.settings.hide_stdout;
  return ExtractMember(request);
}

int ExtractMember(const ExtractRequest& request) {
  const FormatEntry& entry = *request.entry;
  const std::string& tmp_dir = request.work_dir;
  const std::string& member = request.member;
  std::string temp_path = tmp_dir + member;
  // An old copy, in any letter case, must not pass for what this run extracts.
  RemoveExtracted(temp_path);
  for (const std::string& stale : CaseVariants(tmp_dir, member)) RemoveExtracted(tmp_dir + stale);

  // Unzip and 7-Zip read wildcards in an archive's name too, so quake[2].zip would open
  // quake2.zip: such a path reaches them as a link in TMPDIR whose name holds none. It begins
  // with '-', as no member that is asked for does, so no extraction can land on it.
  std::string archive_path = request.archive_path;
  std::string link;
  if (HasPatternCharacters(archive_path)) {
    link = tmp_dir + "-archive." + entry.extension;
    platform::DeleteFile(link);
    if (!platform::MakeSymbolicLink(archive_path, link)) link.clear();
    if (!link.empty()) archive_path = link;
  }

  std::vector<std::string> argv{entry.unpacker};
  if (!entry.extract.empty()) {
    for (std::string& word : SplitWords(entry.extract)) argv.push_back(std::move(word));
    argv.push_back(archive_path);
    argv.push_back(member);
  }

  int result = -1;
  platform::ChildLimits limits{request.time_limit, kUnpackedFileLimit, kUnpackedJobLimit};
  // The program's own directory and streams stay as they are: the child gets its working
  // directory and, hidden, the null device itself (beside other workers it must).
  bool quiet = request.in_worker || request.hide;
  if (!quiet) PrintFreeMemory();
  // The console shows the archive being read while its unpacker runs, and comes before the
  // unpacker's own output.
  if (!request.in_worker) std::fflush(stdout);
  platform::ChildPlace place;
  place.working_dir = tmp_dir;
  place.quiet = quiet;
  // Run anywhere else, the unpacker would write over files of the area itself.
  if (platform::IsDirectory(tmp_dir)) result = platform::RunProgram(argv, limits, place);
  if (!link.empty()) platform::DeleteFile(link);

  // Cut by the time limit or a size limit, what was written is no description.
  bool stopped = result == platform::kChildTimedOut || result == platform::kChildWroteTooMuch;
  if (stopped || ReachedFileLimit(temp_path)) RemoveExtracted(temp_path);
  std::vector<std::string> variants = CaseVariants(tmp_dir, member);
  for (const std::string& other : variants) {
    if (stopped || ReachedFileLimit(tmp_dir + other)) RemoveExtracted(tmp_dir + other);
  }

  // An uploaded archive may hold its description as a symbolic link (to any file of this
  // system, or to one that the add mode would then write through), a FIFO that would block
  // the reader, or a device: only a plain file counts as extracted. (A variant removed
  // above is missing now, which no step below takes for a file.)
  RemoveUnlessPlainFile(temp_path);
  std::vector<std::string> plain_variants;
  for (const std::string& other : variants) {
    RemoveUnlessPlainFile(tmp_dir + other);
    if (platform::IsPlainFile(tmp_dir + other)) plain_variants.push_back(other);
  }

  // Callers find the member under the name they asked for. Whatever could not be removed
  // under that name is left to be skipped: the readers take only a plain file.
  if (result >= 0 && !plain_variants.empty() &&
      platform::KindOf(temp_path) == platform::EntryKind::kMissing) {
    platform::RenameFile(tmp_dir + plain_variants.front(), temp_path);
  }
  return result;
}

void RemoveExtracted(const std::string& path) {
  if (platform::KindOf(path) == platform::EntryKind::kFile) {
    RemoveFile(path);
  } else {
    platform::RemoveTree(path);
  }
}

bool HasPatternCharacters(const std::string& text) {
  return text.find_first_of("*?[]") != std::string::npos;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace lomarix
