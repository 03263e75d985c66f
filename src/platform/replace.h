// Files replaced whole: a reader sees the old file or the whole new one, never a part.
#pragma once

#include <cstdio>
#include <string>

namespace lomarix::platform {

// Puts `from` in the place of `to` at once, with the permissions (and, where allowed, the
// owner) that `to` had; across file systems through a copy beside `to`. False when `to` is
// unchanged.
bool MoveOver(const std::string& from, const std::string& to);
// Replaces a file with the given bytes so that a reader sees the old file or the whole new
// one, never a part: a temporary file beside it, flushed to disk, renamed over it. False when
// a step failed; the temporary file is then gone again.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// A file written whole beside `path` before it takes its place, so that a run cut short
// leaves the old file (or none), never a part of the new one. The new file is readable as any
// file the user makes; until PutReplacement it is removed on every way out, a terminating
// signal included. One at a time; nullptr when none can be made.
std::FILE* CreateReplacement(const std::string& path, std::string& temp);
// Flushes the finished replacement to disk and puts it in the place of `path`, with the
// permissions (and, where allowed, the owner) of the file there. False when `path` is
// unchanged; the replacement is then gone.
bool PutReplacement(const std::string& temp, const std::string& path);
// Removes a replacement that is not to be used.
void DiscardReplacement(const std::string& temp);
// True when a replacement can take the file's place without changing what it means: a plain
// file of one name that the running user may write.
bool IsReplaceableFile(const std::string& path);
// True when a file can be made beside the path (one is made and removed again).
bool CanCreateBeside(const std::string& path);

}  // namespace lomarix::platform
