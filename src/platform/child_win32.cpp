// Child programs on Windows: started without a shell in a job of their own, fenced in by
// limits of their own, waited for until they end or a limit ends them.
#include "platform/child.h"

#include "platform/internal_win32.h"

#include <io.h>

#include <climits>
#include <cstdio>

namespace lomarix::platform {

namespace {

// Every child runs in a job of its own, so that it and everything it starts can be ended
// together, and nothing it starts outlives this program.
HANDLE NewKillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

bool IsFileAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  // The C runtime's rule: backslashes are literal unless a quote follows them; then each
  // pair gives one backslash and an odd one makes the quote literal.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

namespace {

// A path as the child would read it in its working directory `dir` (absolute, ending in a
// separator; "" for ours).
std::wstring InDirectory(const std::wstring& dir, const std::wstring& path) {
  if (dir.empty() || path.empty()) return path;
  bool separator = path[0] == L'\\' || path[0] == L'/';
  if ((path.size() >= 2 && path[1] == L':') || (separator && path.size() >= 2 &&
                                                (path[1] == L'\\' || path[1] == L'/'))) {
    return path;
  }
  // "\dir\name" is on the working directory's drive.
  if (separator) return dir.size() >= 2 && dir[1] == L':' ? dir.substr(0, 2) + path : path;
  return dir + path;
}

// The working directory a child is given, absolute and ending in a separator; "" for ours.
std::wstring ChildDirectory(const std::string& working_dir) {
  if (working_dir.empty()) return std::wstring();
  std::wstring wide = Wide(working_dir);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (got == 0 || got >= size) return wide;
  full.resize(got);
  if (full.back() != L'\\' && full.back() != L'/') full += L'\\';
  return full;
}

// The program as configured; a path without an extension is tried with .COM, then .EXE.
// No search of the command path: a relative path is relative to the child's working
// directory `dir`. `named` gets the name as written, for the child's command line.
std::wstring FindProgram(const std::string& path, const std::wstring& dir, std::wstring& named) {
  std::size_t name = path.find_last_of("\\/:");
  name = name == std::string::npos ? 0 : name + 1;
  std::vector<std::string> candidates;
  if (path.find('.', name) == std::string::npos) {
    candidates = {path + ".COM", path + ".EXE"};
  } else {
    candidates = {path};
  }
  for (const std::string& candidate : candidates) {
    std::wstring wide = Wide(candidate);
    std::wstring found = InDirectory(dir, wide);
    if (IsFileAttributes(GetFileAttributesW(found.c_str()))) {
      named = wide;
      return found;
    }
  }
  return std::wstring();
}

HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

HANDLE OpenNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The handles a child gets: standard input on the null device, standard output and error
// as ours are, or the null device for a quiet child.
struct ChildStreams {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  explicit ChildStreams(bool quiet) {
    input = OpenNullDevice(GENERIC_READ);
    if (!quiet) output = InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    if (output == nullptr) output = OpenNullDevice(GENERIC_WRITE);
    if (!quiet) error = InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    if (error == nullptr) error = OpenNullDevice(GENERIC_WRITE);
  }
  ~ChildStreams() {
    for (HANDLE handle : {input, output, error}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
};

// How often the working directory is looked at while a child with a file limit runs.
constexpr DWORD kFileLimitPollMs = 20;
// A child ended at the file limit counts as failed, as one killed by SIGXFSZ does on POSIX.
constexpr int kChildStoppedBySize = 128 + 25;

// The files of the child's working directory `dir` ("" for ours): the largest one's size and
// all of them together.
struct WorkingDirFiles {
  std::uint64_t largest = 0;
  std::uint64_t total = 0;
};
WorkingDirFiles LookAtWorkingDir(const std::wstring& dir) {
  WorkingDirFiles files;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((dir + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The directory's own record of the size lags behind a file still open for writing on
    // NTFS; the file's attributes do not.
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!GetFileAttributesExW((dir + entry.cFileName).c_str(), GetFileExInfoStandard, &now)) {
      continue;
    }
    std::uint64_t size = (static_cast<std::uint64_t>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
    if (size > files.largest) files.largest = size;
    files.total += size;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return files;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits,
               const ChildPlace& place) {
  if (argv.empty() || argv[0].empty()) return -1;
  const std::wstring dir = ChildDirectory(place.working_dir);
  std::wstring named;
  std::wstring program = FindProgram(argv[0], dir, named);
  if (program.empty()) return -1;

  // The child splits this line back into the same arguments; no cmd.exe ever reads it.
  std::string line = QuoteArgument(Narrow(named));
  for (std::size_t i = 1; i < argv.size(); ++i) line += " " + QuoteArgument(argv[i]);
  std::wstring command_line = Wide(line);

  std::fflush(stdout);
  std::fflush(stderr);
  ChildStreams streams(place.quiet);
  if (streams.input == nullptr || streams.output == nullptr || streams.error == nullptr) return -1;

  // Only the three standard handles are inherited, none of the files this program has open.
  HANDLE inherited[3] = {streams.input, streams.output, streams.error};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) return -1;
  bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          inherited, sizeof inherited, nullptr, nullptr) != 0;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input;
  startup.StartupInfo.hStdOutput = streams.output;
  startup.StartupInfo.hStdError = streams.error;
  startup.lpAttributeList = listed ? attributes : nullptr;

  HANDLE job = NewKillOnCloseJob();
  PROCESS_INFORMATION process{};
  DWORD flags =
      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL started = CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, flags,
                                nullptr, dir.empty() ? nullptr : dir.c_str(),
                                &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  if (!started) {
    if (job != nullptr) CloseHandle(job);
    return -1;
  }
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  NoteRunningChild(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  // Windows has no limit on the size of the files a process writes: the files of the working
  // directory, where an unpacker extracts, are looked at while it runs, and the child ends
  // when one reaches the limit.
  auto end_job = [&] {
    ForgetRunningChild();
    if (job == nullptr || !TerminateJobObject(job, 1)) TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    if (job != nullptr) CloseHandle(job);
  };
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG limit_ms = static_cast<ULONGLONG>(limits.seconds) * 1000;
  const bool watch = limits.file_bytes > 0 || limits.written_bytes > 0;
  // What was there before is not counted against what the child writes.
  const std::uint64_t baseline = limits.written_bytes > 0 ? LookAtWorkingDir(dir).total : 0;
  for (;;) {
    DWORD slice = INFINITE;
    if (watch) slice = kFileLimitPollMs;
    if (limits.seconds > 0) {
      ULONGLONG spent = GetTickCount64() - start;
      DWORD left = spent >= limit_ms ? 0 : static_cast<DWORD>(limit_ms - spent);
      if (slice == INFINITE || left < slice) slice = left;
    }
    if (WaitForSingleObject(process.hProcess, slice) != WAIT_TIMEOUT) break;
    if (limits.seconds > 0 && GetTickCount64() - start >= limit_ms) {
      end_job();
      return kChildTimedOut;
    }
    if (!watch) continue;
    WorkingDirFiles files = LookAtWorkingDir(dir);
    if (limits.file_bytes > 0 && files.largest >= limits.file_bytes) {
      end_job();
      return kChildStoppedBySize;
    }
    if (limits.written_bytes > 0 && files.total > baseline &&
        files.total - baseline > limits.written_bytes) {
      end_job();
      return kChildWroteTooMuch;
    }
  }
  ForgetRunningChild();
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
  CloseHandle(process.hProcess);
  // Whatever the child left running ends with the job.
  if (job != nullptr) CloseHandle(job);
  // A crash status (0xC0000005) does not fit a positive int; it still counts as a failure.
  return code <= static_cast<DWORD>(INT_MAX) ? static_cast<int>(code) : 255;
}

}  // namespace lomarix::platform
