#include "archive/unpacker.h"

#include <cstdio>

#include "core/fatal.h"
#include "core/run.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// Archives made on DOS store FILE_ID.DIZ in upper case and the unpackers here keep the stored
// case, so the extracted copy may differ from the asked-for name in the case of its letters.
// Only the regular files of TMPDIR count; the exact name is not among the variants.
std::vector<std::string> CaseVariants(const std::string& tmp_dir, const std::string& member) {
  std::vector<std::string> variants;
  for (std::string& found : platform::RegularFilesIn(tmp_dir)) {
    if (found != member && EqualIgnoringCase(found, member)) variants.push_back(std::move(found));
  }
  return variants;
}

bool ReachedFileLimit(const std::string& path) {
  if (!platform::IsPlainFile(path)) return false;
  return platform::GetFileFacts(path).size >= kUnpackedFileLimit;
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
  const FormatEntry& entry = run.formats.entries[format_index];
  const std::string& tmp_dir = run.settings.tmp_dir;
  std::string temp_path = tmp_dir + member;
  // An old copy, in any letter case, must not pass for what this run extracts.
  RemoveFile(temp_path);
  for (const std::string& stale : CaseVariants(tmp_dir, member)) RemoveFile(tmp_dir + stale);

  std::vector<std::string> argv{entry.unpacker};
  if (!entry.extract.empty()) {
    for (std::string& word : SplitWords(entry.extract)) argv.push_back(std::move(word));
    argv.push_back(StartDirPath(run, name));
    argv.push_back(member);
  }

  bool hide = run.settings.hide_stdout == 'Y';
  if (hide) {
    platform::HideStandardStreams();
  } else {
    PrintFreeMemory();
  }
  // Run anywhere else, the unpacker would write over files of the area itself.
  int result = -1;
  if (ChangeDir(tmp_dir)) {
    result = platform::RunProgram(argv, {run.settings.time_limit, kUnpackedFileLimit});
    ChangeDir(run.start_dir);
  }
  if (hide) platform::RestoreStandardStreams();

  // Cut by the time limit or the size limit, what was written is no description.
  if (result == platform::kChildTimedOut || ReachedFileLimit(temp_path)) RemoveFile(temp_path);
  for (const std::string& other : CaseVariants(tmp_dir, member)) {
    if (result == platform::kChildTimedOut || ReachedFileLimit(tmp_dir + other)) {
      RemoveFile(tmp_dir + other);
    }
  }

  // An uploaded archive may hold its description as a symbolic link (to any file of this
  // system, or to one that the add mode would then write through), a FIFO that would block
  // the reader, or a device: only a plain file counts as extracted.
  if (!platform::IsPlainFile(temp_path)) platform::DeleteFile(temp_path);
  for (const std::string& other : CaseVariants(tmp_dir, member)) {
    if (!platform::IsPlainFile(tmp_dir + other)) platform::DeleteFile(tmp_dir + other);
  }

  // Callers find the member under the name they asked for.
  if (result >= 0 && !FileExists(temp_path)) {
    std::vector<std::string> variants = CaseVariants(tmp_dir, member);
    if (!variants.empty()) RenameFile(tmp_dir + variants.front(), temp_path);
  }
  return result;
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
