#include "filelist/scanner.h"

#include "config/settings.h"

namespace lomarix {

struct FileScanner::State {
  std::string name;
};

FileScanner::FileScanner() : state_(new State) {}
FileScanner::~FileScanner() = default;

bool MatchWildcard(const char*, const char*) { return false; }
int CompareFileNames(const char*, const char*) { return 0; }
bool KeepFile(const std::optional<std::vector<std::string>>&, const std::string&) { return true; }
bool NameFitsList(const std::string& name) { return name.size() <= 12; }

void FileScanner::StartScan(const Settings&) {}
const std::string& FileScanner::NextFileName() { return state_->name; }

}  // namespace lomarix
