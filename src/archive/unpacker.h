// Running the configured unpacker of an archive format to extract one member into TMPDIR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/child.h"

namespace lomarix {

struct FormatEntry;
struct Run;

// The most an unpacker may write into one file. A description is read from at most 16 KiB
// of it; far larger members are only ever a way to fill the disk.
constexpr std::uint64_t kUnpackedFileLimit = 64ull << 20;
// The most one extraction may write in all: an archive can hold the member under many
// letter cases, each a file just below the limit.
constexpr std::uint64_t kUnpackedJobLimit = 64ull << 20;

// Whether an exit status of an unpacker that ran is an error of its own, after which what it
// left under the member's name (a part, when TMPDIR filled up: 7-Zip 2, unzip 50) is not
// the member: 2 and above, a signal included. unzip, 7-Zip, ARJ and RAR give 1 for a warning,
// with the member whole.
inline bool UnpackerFailed(int status) { return status >= 2; }

// Extracts one member into TMPDIR; the unpacker's exit status, -1 when it could not start,
// platform::kChildTimedOut when the time limit stopped it, platform::kChildWroteTooMuch when
// it was stopped at kUnpackedJobLimit (nothing extracted is kept then, nor anything that
// reached kUnpackedFileLimit).
int ExtractFromArchive(Run& run, const std::string& name, std::uint8_t format_index,
                       const std::string& member);

// All that one extraction needs, so that a worker thread can run it apart from the run.
struct ExtractRequest {
  const FormatEntry* entry = nullptr;
  std::string archive_path;  // full path
  std::string member;
  std::string work_dir;      // where it is extracted to, with a trailing separator
  unsigned time_limit = 60;
  bool hide = true;          // HIDESTDOUT=Y
  // Run from a worker thread: the working directory and the streams of the program are left
  // alone; the child gets work_dir and the null device of its own. Only with hide.
  bool in_worker = false;
};
// The same extraction, with every rule of ExtractFromArchive, into the request's directory.
int ExtractMember(const ExtractRequest& request);
// Removes what lies in TMPDIR under a member's name. A plain file that cannot be deleted ends
// the run, as it would pass for the next extracted copy; anything else (a directory, a link, a
// whole tree) goes without following links, and never stops the run.
void RemoveExtracted(const std::string& path);
// True when unzip or 7-Zip would read the text as a pattern rather than a name.
bool HasPatternCharacters(const std::string& text);
// Splits a configured argument text at blanks into words.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace lomarix
