#include "filelist/archive.h"

#include <cstdio>

#include "archive/builtin_reader.h"
#include "archive/unpacker.h"
#include "core/fatal.h"
#include "core/run.h"
#include "filelist/description_file.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

const FormatEntry* MemberFormat(const Run& run, const std::string& member) {
  std::uint8_t member_format = run.formats.Find(member);
  return member_format == kNoFormat ? nullptr : &run.formats.entries[member_format];
}

}  // namespace

std::uint16_t DescriptionFromFormat(Run& run, const std::string& name, std::uint8_t format_index) {
  run.description.line_count = 0;
  const FormatEntry& entry = run.formats.entries[format_index];
  if (entry.kind == FormatKind::kDescriptionFile) {
    return static_cast<std::uint16_t>(ReadDescriptionFile(run.description, run.settings.terminators,
                                                          StartDirPath(run, name), &entry));
  }
  if (entry.kind != FormatKind::kArchive) return 0;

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

    if (run.settings.builtin_read) {
      MemberRead read = ReadArchiveMember(StartDirPath(run, name), member);
      if (read.status == MemberStatus::kNothing) continue;
      if (read.status == MemberStatus::kFound) {
        std::uint16_t result = static_cast<std::uint16_t>(
            ReadDescriptionBytes(run.description, run.settings.terminators,
                                 std::move(read.bytes), MemberFormat(run, member)));
        if (result != 0) {
          run.report.NoteMember(member);
          return result;
        }
        continue;
      }
      // Not readable here: the configured unpacker gets its chance, as without the reader.
    }

    int extracted = ExtractFromArchive(run, name, format_index, member);
    if (extracted == -1 || extracted == platform::kChildTimedOut) {
      if (extracted == -1) {
        std::fputs(" Archiver error", stdout);
        run.report.ArchiverError(name, member, entry.unpacker);
      } else {
        std::printf(" Archiver stopped after %u s", run.settings.time_limit);
        run.report.TimeLimit(name, member, entry.unpacker, run.settings.time_limit);
      }
      run.description.line_count = 0;
      return kArchiverNotStarted;
    }
    std::string temp_path = run.settings.tmp_dir + member;
    std::uint16_t result = static_cast<std::uint16_t>(ReadDescriptionFile(
        run.description, run.settings.terminators, temp_path, MemberFormat(run, member)));
    RemoveExtracted(temp_path);
    if (result != 0) {
      run.report.NoteMember(member);
      return result;
    }
  }
  return 0;
}

}  // namespace lomarix
