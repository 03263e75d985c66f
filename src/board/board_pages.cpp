/*
 * Builds the board's HTML pages and its Atom feed as strings; writing them to disk is left to the
 * caller. The page of the areas, the page of the new files and the feed are made in one go from
 * the finished BoardJsonInput, the latter two from the same sorted selection of NewFiles. The
 * search page is made in pieces instead: head, rows area by area, tail, in that order. Text is
 * converted to UTF-8 first and escaped last, by HtmlEscape, XmlText or ScriptJson according to
 * where it goes. Links are built from the undecoded names, so that they match what is on disk.
 */
#include "board/board_pages.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "board/board_json.h"
#include "board/new_files.h"
#include "index/page_text.h"
#include "index/template_format.h"

namespace lomarix {

namespace {

// The description cell takes the width that is left, and its pre scrolls sideways, so that a long
// line does not widen the whole table.
constexpr char kStyle[] =
    "<style>\n"
    "body { font-family: sans-serif; margin: 1em 2em; color: #222; background: #fff; }\n"
    "table { border-collapse: collapse; }\n"
    "th, td { border-bottom: 1px solid #ccc; padding: 0.3em 0.8em; text-align: left;"
    " vertical-align: top; }\n"
    "th { background: #eee; }\n"
    "td.n { text-align: right; white-space: nowrap; }\n"
    "td.desc { width: 100%; max-width: 0; }\n"
    "td.desc pre { margin: 0; overflow-x: auto; font-family: \"DejaVu Sans Mono\","
    " \"Liberation Mono\", Consolas, monospace; }\n"
    "</style>\n";

// A file of the new-files page and the feed, with its area.
struct NewFile {
  // Both point into the areas of the BoardJsonInput, so a NewFile is good only while those vectors
  // stay unchanged.
  const AreaListing* area;
  const BoardFile* file;
};

// Selects by the same test, time and days as JsonArea, so that the pages and the JSON agree on
// what is new. The stable sort keeps files with equal times in board order, which makes the output
// the same from run to run for the same input.
std::vector<NewFile> NewFiles(const BoardJsonInput& input) {
  std::vector<NewFile> files;
  for (const AreaListing& area : *input.areas) {
    for (const BoardFile& file : area.files) {
      if (IsNewFile(file.first_seen, input.now, input.days)) files.push_back({&area, &file});
    }
  }
  std::stable_sort(files.begin(), files.end(), [](const NewFile& a, const NewFile& b) {
    return a.file->first_seen > b.file->first_seen;
  });
  return files;
}

// Each path segment percent-encoded, the slashes kept.
std::string PathLink(const std::string& path) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t slash = path.find('/', at);
    // When no slash is left, `slash` is npos and the length far too large; substr then stops at
    // the end of the path. An absolute path starts with an empty segment, so its leading slash is
    // kept.
    out += PercentEncodeSegment(path.substr(at, slash - at));
    if (slash == std::string::npos) return out;
    out += '/';
    at = slash + 1;
  }
}

// The area's directory as a link from the output directory: relative below it, else its
// absolute path.
std::string AreaLink(const AreaListing& area, const std::string& output_dir) {
  const std::string& dir = area.area.dir;
  // An empty link makes "index.htm" or a file name appended to it point into the output directory
  // itself.
  if (dir == output_dir) return "";
  // The base ends in a slash, so that only whole directory names match. With /srv/board as output,
  // /srv/board/games gives "games/", while /srv/boardroom is not below it and gives
  // "/srv/boardroom/". The paths are compared as text, so both must be absolute and written the
  // same way.
  std::string base = output_dir == "/" ? "/" : output_dir + "/";
  if (dir.compare(0, base.size(), base) == 0) return PathLink(dir.substr(base.size())) + "/";
  return PathLink(dir) + "/";
}

// Only for display. The code page is judged from the name alone, as in the JSON; links use the
// name's own bytes.
std::string NameText(const NewFile& entry) {
  return BoardUtf8(entry.file->name, TextPage(*entry.area, entry.file->name));
}

// The description as plain UTF-8 lines: colour codes and escape sequences left out.
std::string DescriptionText(const AreaListing& area, const BoardFile& file) {
  std::string bytes;
  for (const std::string& line : file.description) bytes += line + "\n";
  ColourState state;
  ShownText shown;
  TakeShownText(bytes, 0, false, state, shown);
  // The page is judged from the full bytes, escape sequences included. JsonArea judges the same
  // bytes, so both come to the same page for one description.
  std::string text = BoardUtf8(shown.text, TextPage(area, bytes));
  // A byte order mark at the start would otherwise count as part of the text.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// XML 1.0 text: the markup characters as entities, the control characters it forbids left out.
std::string XmlText(const std::string& text) {
  std::string kept;
  for (char c : text) {
    // Filtering comes before the escaping, and a CR is dropped too, though XML allows it. Bytes
    // from 0x80 on pass, so the text must already be UTF-8.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 || c == '\t' || c == '\n') kept += c;
  }
  return HtmlEscape(kept);
}

// The title goes in twice and unescaped, so it must be ready as markup; the callers pass fixed
// texts. Body and html are left open for the caller to close.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         title + "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + title + "</h1>\n";
}

// A urn:uuid of the text's SHA-256 (RFC 9562, version 8): the same text, the same id.
std::string UuidOf(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
            EVP_DigestUpdate(context.get(), text.data(), text.size()) == 1 &&
            EVP_DigestFinal_ex(context.get(), digest, &length) == 1 && length >= 16;
  if (!ok) std::fill(digest, digest + 16, 0);
  // The upper half of byte 6 holds the version and the top two bits of byte 8 the variant,
  // whatever the digest has there: 0x3C becomes 0x8C in byte 6, 0xFF becomes 0xBF in byte 8.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x80);
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  std::string out = "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// The search page's script: no library, the rows made as text so that no name becomes markup.
constexpr char kSearchScript[] =
    "<script>\n"
    "(function () {\n"
    "  var files = JSON.parse(document.getElementById('files').textContent);\n"
    "  var box = document.getElementById('q'), rows = document.getElementById('hits');\n"
    "  var count = document.getElementById('count');\n"
    "  function cell(row, text, href) {\n"
    "    var td = row.insertCell(-1), into = td;\n"
    "    if (href) { into = document.createElement('a'); into.href = href; td.appendChild(into); }\n"
    "    into.textContent = text;\n"
    "    return td;\n"
    "  }\n"
    "  function show() {\n"
    "    var words = box.value.toLowerCase().split(/\\s+/).filter(Boolean), found = 0;\n"
    "    rows.textContent = '';\n"
    "    files.forEach(function (f) {\n"
    "      var text = (f[0] + ' ' + f[3]).toLowerCase();\n"
    "      if (!words.length || !words.every(function (w) { return text.indexOf(w) >= 0; })) return;\n"
    "      if (++found > 200) return;\n"
    "      var row = rows.insertRow(-1);\n"
    "      cell(row, f[0], f[2]);\n"
    "      cell(row, f[1], f[4]);\n"
    "      cell(row, f[3]).className = 'desc';\n"
    "    });\n"
    "    count.textContent = words.length ? found + ' files' + (found > 200 ? ', the first 200 shown' : '') : '';\n"
    "  }\n"
    "  box.addEventListener('input', show);\n"
    "  show();\n"
    "})();\n"
    "</script>\n";

// A JSON string that may stand inside a <script> element.
std::string ScriptJson(const std::string& utf8) {
  std::string json = JsonString(utf8);
  if (json.find('<') == std::string::npos) return json;
  std::string out;
  for (char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// `first` lives with the caller across all areas, since the rows of the whole board form one array
// and only its very first row goes without a comma. Must run while the descriptions are still
// there.
void AppendSearchRows(const AreaListing& area, const BoardPageNames& names, bool& first,
                      std::string& rows) {
  const std::string area_link = AreaLink(area, names.output_dir);
  const std::string area_name = ScriptJson(AreaText(area.area.name, area.page));
  const std::string index_link = ScriptJson(area_link + "index.htm");
  for (const BoardFile& file : area.files) {
    // The script reads a row by position: 0 the file name, 1 the area name, 2 the link to the
    // file, 3 the description, 4 the link to the area's index. It searches 0 and 3 only. A change
    // of order here needs the same change there.
    rows += first ? "\n[" : ",\n[";
    first = false;
    rows += ScriptJson(BoardUtf8(file.name, TextPage(area, file.name)));
    rows += ',';
    rows += area_name;
    rows += ',';
    rows += ScriptJson(area_link + PercentEncodeSegment(file.name));
    rows += ',';
    rows += ScriptJson(DescriptionText(area, file));
    rows += ',';
    rows += index_link;
    rows += ']';
  }
}

// Ends inside an open JSON array, which the rows fill and SearchPageTail closes. With no rows the
// array is empty and still valid.
std::string SearchPageHead() {
  return Head("Search the board") +
         "<p><label>Words of a name or description: <input id=\"q\" type=\"search\" "
         "autofocus></label> <span id=\"count\"></span></p>\n"
         "<table>\n<thead>\n<tr><th>File</th><th>Area</th><th>Description</th></tr>\n"
         "</thead>\n<tbody id=\"hits\"></tbody>\n</table>\n"
         "<script type=\"application/json\" id=\"files\">[";
}

// The script follows the table and the data because it looks up both as soon as it runs. The first
// literal is made a std::string because two character arrays cannot be added.
std::string SearchPageTail() { return std::string("]</script>\n") + kSearchScript + "</body>\n</html>\n"; }

std::string WriteBoardPage(const BoardJsonInput& input, const BoardPageNames& names) {
  std::string out = Head("Files of the board");
  out += "<p>As of " + IsoTime(input.now) + ". <a href=\"" + PathLink(names.new_page) +
         "\">New files</a> of the last " + std::to_string(input.days) + " days, also as a <a href=\"" +
         PathLink(names.feed) + "\">feed</a>; <a href=\"" + PathLink(names.search) +
         "\">search</a> the board.</p>\n";
  out += "<table>\n<thead>\n<tr><th>Area</th><th>Description</th><th>Files</th>"
         "<th>Bytes</th><th>Last new file</th></tr>\n</thead>\n<tbody>\n";
  for (const AreaListing& area : *input.areas) {
    // An area without files has no newest time; its cell is left empty further down, as 0 would
    // show as 1970.
    std::int64_t newest = 0;
    for (const BoardFile& file : area.files) newest = std::max(newest, file.first_seen);
    out += "<tr><td><a href=\"" + AreaLink(area, names.output_dir) + "index.htm\">" +
           HtmlEscape(AreaText(area.area.name, area.page)) + "</a></td><td>" +
           HtmlEscape(AreaText(area.area.description, area.page)) + "</td><td class=\"n\">" +
           std::to_string(area.files.size()) + "</td><td class=\"n\">" +
           std::to_string(area.total_size) + "</td><td class=\"n\">" +
           (area.files.empty() ? std::string() : IsoTime(newest)) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  return out;
}

std::string WriteNewFilesPage(const BoardJsonInput& input, const BoardPageNames& names) {
  std::string out = Head("New files of the board");
  out += "<p>First seen in the last " + std::to_string(input.days) + " days, as of " +
         IsoTime(input.now) + ", newest first; also as a <a href=\"" + PathLink(names.feed) +
         "\">feed</a>.</p>\n";
  out += "<table>\n<thead>\n<tr><th>File</th><th>Area</th><th>Bytes</th><th>First seen</th>"
         "<th>Description</th></tr>\n</thead>\n<tbody>\n";
  // Needs the descriptions of the new files only, which is why the run may drop the others
  // beforehand.
  for (const NewFile& entry : NewFiles(input)) {
    const std::string area_link = AreaLink(*entry.area, names.output_dir);
    // The link is encoded from the raw name, the visible text from the converted one: a name in a
    // DOS code page reads properly and the link still leads to the file.
    out += "<tr><td><a href=\"" + area_link + PercentEncodeSegment(entry.file->name) + "\">" +
           HtmlEscape(NameText(entry)) + "</a></td><td><a href=\"" + area_link +
           "index.htm\">" + HtmlEscape(AreaText(entry.area->area.name, entry.area->page)) +
           "</a></td><td class=\"n\">" +
           (entry.file->present ? std::to_string(entry.file->size) : std::string()) +
           "</td><td class=\"n\">" + IsoTime(entry.file->first_seen) +
           "</td><td class=\"desc\"><pre>" +
           HtmlEscape(DescriptionText(*entry.area, *entry.file)) + "</pre></td></tr>\n";
  }
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  return out;
}

std::string WriteNewFilesFeed(const BoardJsonInput& input, const BoardPageNames& names) {
  std::vector<NewFile> files = NewFiles(input);
  // The newest file stands first, so its time is the feed's, and a run that finds nothing newer
  // leaves it as it was. Without entries the time of the run is used, since Atom requires an
  // updated element.
  std::int64_t updated = files.empty() ? input.now : files.front().file->first_seen;
  // The feed's id comes from the output directory, so moving the board gives it a new one. The
  // leading words "board" and "file" keep the texts behind the feed's id and the entries' ids
  // apart.
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                    "<title>New files of the board</title>\n"
                    "<id>" + UuidOf("board\n" + names.output_dir) + "</id>\n"
                    "<updated>" + IsoTime(updated) + "</updated>\n"
                    "<author><name>The board's sysop</name></author>\n"
                    "<generator>lomarix-board</generator>\n"
                    "<link rel=\"self\" href=\"" + XmlText(PathLink(names.feed)) + "\"/>\n"
                    "<link rel=\"alternate\" type=\"text/html\" href=\"" +
                    XmlText(PathLink(names.new_page)) + "\"/>\n";
  for (const NewFile& entry : files) {
    const std::string area_name = AreaText(entry.area->area.name, entry.area->page);
    // The file of this area, first seen at this time: a new upload of a name gone before is
    // a new entry.
    std::string id = UuidOf("file\n" + entry.area->area.dir + "\n" + entry.file->name + "\n" +
                            std::to_string(entry.file->first_seen));
    // XmlText goes over the joined title and the finished links, so that an & in either becomes an
    // entity. The entry's updated time is the first-seen time that is also part of its id.
    out += "<entry>\n<id>" + id + "</id>\n<title>" + XmlText(NameText(entry) + " in " + area_name) +
           "</title>\n<updated>" + IsoTime(entry.file->first_seen) + "</updated>\n"
           "<link rel=\"alternate\" href=\"" +
           XmlText(AreaLink(*entry.area, names.output_dir) +
                   PercentEncodeSegment(entry.file->name)) +
           "\"/>\n<content type=\"text\">" +
           XmlText(DescriptionText(*entry.area, *entry.file)) + "</content>\n</entry>\n";
  }
  out += "</feed>\n";
  return out;
}

}  // namespace lomarix
