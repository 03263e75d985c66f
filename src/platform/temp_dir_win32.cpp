// Temporary directories on Windows: private ones only this user may enter.
#include "platform/temp_dir.h"

#include "platform/internal_win32.h"

#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace lomarix::platform {

namespace {

// Full control for the user who runs the program and for nobody else.
bool OwnerOnlySecurity(SECURITY_ATTRIBUTES& attributes, PSECURITY_DESCRIPTOR& descriptor) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  bool ok = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  if (!ok) return false;
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    return false;
  }
  std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
  LocalFree(sid);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  attributes = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  return true;
}

// A directory only this user may enter, in `base` (which ends in a separator), recorded as
// the private directory that goes on every way out.
std::string MakePrivateDirIn(const std::wstring& base) {
  if (base.empty() || base.size() > MAX_PATH) return "";
  SECURITY_ATTRIBUTES security{};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES* use_security = OwnerOnlySecurity(security, descriptor) ? &security : nullptr;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  unsigned long long seed = static_cast<unsigned long long>(counter.QuadPart) ^
                            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  std::wstring made;
  for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    wchar_t name[32];
    std::swprintf(name, 32, L"lomarix.%06llx", (seed >> 40) & 0xFFFFFFULL);
    std::wstring path = std::wstring(base) + name;
    // CreateDirectoryW fails on any existing name, a planted link or junction included.
    if (CreateDirectoryW(path.c_str(), use_security)) {
      made = path;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (descriptor != nullptr) LocalFree(descriptor);
  if (made.empty() || made.size() >= MAX_PATH) return "";
  RecordPrivateDir(made, base);
  return Narrow(made) + "\\";
}

}  // namespace

// Windows gives each user a temporary directory of their own, and its directories' rights
// are not the owner and mode bits checked on POSIX: a configured one is used as it is.
std::string PrepareConfiguredTempDir(const std::string& configured, std::string&) {
  return configured;
}

std::string MakePrivateTempDir(std::string&) {
  wchar_t base[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return "";
  return MakePrivateDirIn(base);
}

// No worker threads run here (ChildrenFromWorkers): add mode alone asks, for a directory of its
// own in a configured TMPDIR that other runs share. It goes as the private directory goes.
std::string MakeWorkerRoot(const std::string& parent) {
  if (HasPrivateDir()) return "";
  std::wstring base = Wide(parent);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  return MakePrivateDirIn(base);
}

}  // namespace lomarix::platform
