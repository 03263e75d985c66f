// What the POSIX files of this folder share about child programs; no other folder includes it.
#pragma once

#include <sys/types.h>

namespace lomarix::platform {

// Installs the handlers that end the children with the program (once).
void CatchSignalsBeforeChildren();
// True once the program ends on a signal: no further child may start.
bool EndingOnSignal();
// The children being waited for, whose process groups a terminating signal kills.
void NoteChild(pid_t pid);
void ForgetChild(pid_t pid);

}  // namespace lomarix::platform
