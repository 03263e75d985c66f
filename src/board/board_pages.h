// The board's web pages beside its lists: a page of the areas, a page of the new files and an
// Atom feed of them, all UTF-8 and without scripts.
#pragma once

#include <string>

#include "board/board_json.h"

namespace lomarix {

struct BoardPageNames {
  std::string output_dir;  // where the pages go; links to the areas are relative to it
  std::string new_page;    // the new-files page's name, for the board page's link
  std::string feed;        // the feed's name, for both pages' links
  std::string search;      // the search page's name, for the board page's link
};

// Each area with its name, description, file count, total size, last new file and a link to
// its index.htm.
std::string WriteBoardPage(const BoardJsonInput& input, const BoardPageNames& names);
// The files first seen in the last days, newest first, each linked to its file.
std::string WriteNewFilesPage(const BoardJsonInput& input, const BoardPageNames& names);
// Every file of the board with a box that finds them by the words of their names and
// descriptions: the files are in the page itself, so that it works from disk as from a web
// server, and a short script of its own searches them. The rows of each area are made as the
// area is read, so that no description is kept to the end of the run.
// The page is its head, the rows of every area in board order and its tail.
std::string SearchPageHead();
void AppendSearchRows(const AreaListing& area, const BoardPageNames& names, bool& first,
                      std::string& rows);
std::string SearchPageTail();
// The same files as an Atom 1.0 feed: one entry each, its id the same from night to night,
// updated when it was first seen, its description as text.
std::string WriteNewFilesFeed(const BoardJsonInput& input, const BoardPageNames& names);

}  // namespace lomarix
