/*
 * Builds the picture of one area from three sources: its list, the run report and the files on
 * disk. The list is located and checked first, and a refusal there returns a reason before any
 * entry is read. Then the report is turned into a map from name to source, and the loop over the
 * entries joins both with the identity of the file in the area's directory. The list's order is
 * kept, and a listed file that is not on disk still gets its entry.
 */
#include "board/area_listing.h"

#include "config/settings.h"
#include "core/run.h"
#include "filelist/list_guard.h"
#include "filelist/list_writer.h"
#include "filelist/previous_list.h"
#include "platform/files.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    int high = 0;
    int low = 0;
    // All four characters must be there and both digits valid, else the backslash is copied as it
    // stands and the scan goes on behind it. For \x20 the digits 2 and 0 give 2 * 16 + 0 = 32, a
    // blank.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x' &&
        (high = HexDigit(field[i + 2])) >= 0 && (low = HexDigit(field[i + 3])) >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// What tells one version of the file at an absolute path from another.
bool IdentityOf(const std::string& path, platform::FileIdentity& identity) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  // For a path directly under the root, such as /files.bbs, the slash is at 0 and the part before
  // it would be empty, so the root is named outright.
  platform::OpenDirectory parent(slash == 0 ? std::string("/") : path.substr(0, slash));
  return parent.Identity(path.substr(slash + 1), identity);
}

}  // namespace

std::unordered_map<std::string, std::string> ReportSources(const std::string& report) {
  std::unordered_map<std::string, std::string> sources;
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(at, end - at);
    at = end + 1;
    if (line.rfind("file ", 0) != 0) continue;
    std::size_t name_end = line.find(' ', 5);
    if (name_end == std::string::npos) continue;
    // The source ends at the next blank or with the line. In "file A.ZIP archive 120" the blanks
    // are at 10 and 18, so 18 - 10 - 1 = 7 characters from 11 on give "archive".
    std::size_t source_end = line.find(' ', name_end + 1);
    std::string source = line.substr(name_end + 1, source_end == std::string::npos
                                                       ? std::string::npos
                                                       : source_end - name_end - 1);
    // Unescaped only after the line is split, so that a blank written as \x20 does not end the
    // name early. A later line for the same name replaces the earlier one.
    sources[Unescaped(line.substr(5, name_end - 5))] = source;
  }
  return sources;
}

std::string ReadAreaListing(const Settings& settings, const BoardArea& area,
                            AreaListing& listing) {
  // Cleared first, so a caller that reuses the object sees nothing of an earlier area, also when
  // this one is refused.
  listing = AreaListing();
  listing.area = area;
  listing.page = ListCodePage(settings.index_cp, settings.index_tie_cp);
  listing.guess = settings.index_cp == 'A';
  if (!platform::IsDirectory(area.dir)) return "no such directory";
  std::string configured = settings.bbs_file;
  if (configured.empty() || configured[0] != '/') configured = area.dir + "/" + configured;
  FoundList found = FindList(configured);
  listing.list_path = found.path;
  // A list cut by a run that did not finish is no list of the board.
  if (platform::PathExists(ListIncompleteMarker(found.path)) ||
      platform::PathExists(ListIncompleteMarker(configured))) {
    return "its list " + found.path + " is not complete, its last run did not finish";
  }
  if (!platform::CanOpenForReading(found.path)) return "no list " + found.path;

  // The old list's reader works on a Run, so one is set up here for this area alone. The layout is
  // computed from run.settings and so has to follow their assignment.
  Run run;
  AllocateDescriptionBuffer(run);
  run.settings = settings;
  run.settings.bbs_file = found.path;
  run.layout = ComputeColumnLayout(run.settings);
  run.start_dir = area.dir;
  PreviousList old_list(OldListSource{found.path});
  platform::OpenDirectory dir(area.dir);
  // The run report tells each file's source, where the run that wrote the list wrote one: a
  // report older than the list belongs to another run.
  std::unordered_map<std::string, std::string> sources;
  if (!settings.report_file.empty()) {
    std::string report = settings.report_file[0] == '/' ? settings.report_file
                                                        : area.dir + "/" + settings.report_file;
    platform::FileIdentity report_id;
    platform::FileIdentity list_id;
    LineReader reader;
    std::string text;
    // Equal times still count as the same run. When any of these tests fails, the map stays empty
    // and the sources stay "".
    if (IdentityOf(report, report_id) && IdentityOf(found.path, list_id) &&
        report_id.modified_ns >= list_id.modified_ns && reader.Open(report, FileMode::kBytes)) {
      reader.ReadRest(text);
      // A report cut short says nothing for sure.
      if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0) {
        sources = ReportSources(text);
      }
    }
  }
  // Every entry of the list, in its order, as the reader of an old list gives them.
  for (DroppedEntry& entry : old_list.Dropped(run, {})) {
    BoardFile file;
    file.name = entry.name;
    file.text = std::move(entry.text);
    if (file.text.empty() || file.text.back() != '\n') file.text += "\r\n";
    std::size_t used = old_list.Describe(run, file.name);
    const char* at = run.description.begin();
    const char* end = at + used;
    while (at < end) {
      // The lines lie in the buffer one after another, each ended by a NUL. The step past it must
      // come before the newline is dropped: "ab\n" has size 3, so the next line starts 4 bytes on.
      std::string line(at);
      at += line.size() + 1;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      file.description.push_back(line);
    }
    auto known = sources.find(file.name);
    if (known != sources.end()) file.source = known->second;
    platform::FileIdentity identity;
    // A file that is not found keeps present false and size 0, and adds nothing to the total.
    if (dir.Identity(file.name, identity)) {
      file.present = true;
      file.identity = identity;
      file.size = identity.size;
      file.modified = identity.modified_ns / 1000000000;
      listing.total_size += file.size;
    }
    listing.files.push_back(std::move(file));
  }
  return "";
}

}  // namespace lomarix
