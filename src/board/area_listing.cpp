#include "board/area_listing.h"

#include "config/settings.h"
#include "core/run.h"
#include "filelist/list_guard.h"
#include "filelist/list_writer.h"
#include "filelist/previous_list.h"
#include "platform/files.h"

namespace lomarix {

std::string ReadAreaListing(const Settings& settings, const BoardArea& area,
                            AreaListing& listing) {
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

  Run run;
  AllocateDescriptionBuffer(run);
  run.settings = settings;
  run.settings.bbs_file = found.path;
  run.layout = ComputeColumnLayout(run.settings);
  run.start_dir = area.dir;
  run.previous_list_path = found.path;
  platform::OpenDirectory dir(area.dir);
  // Every entry of the list, in its order, as the reader of an old list gives them.
  for (DroppedEntry& entry : DroppedPreviousEntries(run, {})) {
    BoardFile file;
    file.name = entry.name;
    file.text = std::move(entry.text);
    if (file.text.empty() || file.text.back() != '\n') file.text += "\r\n";
    std::size_t used = DescriptionFromPreviousList(run, file.name);
    const char* at = run.description.begin();
    const char* end = at + used;
    while (at < end) {
      std::string line(at);
      at += line.size() + 1;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      file.description.push_back(line);
    }
    platform::FileIdentity identity;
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
