// Path helpers shared by every mode. "Backslash" in the names means the path separator of
// this system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lomarix {

// Appends a separator unless the path is shorter than two characters or already ends in one.
void AddTrailingBackslash(std::string& path);
// Removes one trailing separator.
void DropTrailingBackslash(std::string& path);
// Changes the working directory; one trailing separator is dropped unless it is the root's.
bool ChangeDir(const std::string& path);
// A path that names its place without the working directory: "/..." on POSIX; on a DOS file
// system one with a drive letter and colon or a leading separator.
bool IsAbsolutePath(const std::string& path);
// The path with "." and empty components left out and ".." taken back, written as the path
// to a place, not the place itself: links are not looked at. "/a/./b//c" gives "/a/b/c".
std::string NormalizePath(const std::string& path);
// Position where the last component of the path begins.
std::size_t LastPathComponent(const std::string& path);
// Replaces the extension of the last component (given with its dot, ".bak").
void ReplaceExtension(std::string& path, const std::string& extension);
// A path written in the configuration file may use '\' as its separator.
std::string PathFromConfig(std::string path);
// The name as it exists in the working directory: the exact name when there is such a file,
// else the first file whose name equals it ignoring the case of a to z, else "".
std::string FindNameIgnoringCase(const std::string& name);
// Whether two paths name one place as written (after NormalizePath); on a DOS file system
// names ignore case.
bool SamePath(const std::string& a, const std::string& b);
// The name of the file that the path names when it lies directly in `dir`, else "".
// "./area.rpt" and "AREA//area.rpt" lie in AREA too.
std::string NameDirectlyIn(const std::string& dir, const std::string& path);
// Whether the path as written names a file directly in `dir` (written as the start directory
// is): it has no directory part, or exactly that one.
bool WrittenInDir(const std::string& path, const std::string& dir);
// The components of a path split at '/', with "." and empty ones left out and ".." taken back.
std::vector<std::string> PathComponents(const std::string& path);

}  // namespace lomarix
