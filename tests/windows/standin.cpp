// A stand-in archiver for the Windows end-to-end cases, built as a Windows program.
// Its "archive" is a text file of members, each "== NAME" followed by the member's lines.
//   standin x ... ARCHIVE MEMBER   extract MEMBER (any letter case) into the working directory
//   standin a ... ARCHIVE MEMBER   append the file MEMBER to ARCHIVE
//   standin echo ...               only log
//   standin sleep [spawn] ...      sleep 30 s; with spawn, start a sleeping copy of itself first
//   standin fill ... MEMBER        write 256 MiB into MEMBER, then log "filled"
//   standin break ... ARCHIVE MEMBER  cut ARCHIVE to nothing and fail, as a broken packer does
// With STANDIN_LOG set, every run appends its argument vector there, one "[arg]" per line.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

int Extract(const std::string& archive, const std::string& member) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) return 2;
  std::string line;
  std::string name;
  std::ostringstream body;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      if (found) break;
      name = line.substr(3);
      found = SameName(name, member);
      continue;
    }
    if (found) body << line << "\n";
  }
  if (!found) return 11;
  std::ofstream out(name, std::ios::binary);
  out << body.str();
  return out ? 0 : 3;
}

int Add(const std::string& archive, const std::string& member) {
  std::ifstream in(member, std::ios::binary);
  if (!in) return 12;
  std::ostringstream body;
  body << in.rdbuf();
  std::ofstream out(archive, std::ios::binary | std::ios::app);
  out << "== " << member << "\n" << body.str();
  return out ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* log_path = std::getenv("STANDIN_LOG")) {
    if (std::FILE* log = std::fopen(log_path, "ab")) {
      std::fprintf(log, "argc=%d\n", argc);
      for (int i = 1; i < argc; ++i) std::fprintf(log, "[%s]\n", argv[i]);
      std::fclose(log);
    }
  }
  std::printf("standin says hello\n");
  if (argc < 2) return 1;
  std::string mode = argv[1];
  if (mode == "echo") return 0;
  if (mode == "sleep") {
    if (argc > 2 && std::strcmp(argv[2], "spawn") == 0) {
      char self[MAX_PATH];
      GetModuleFileNameA(nullptr, self, MAX_PATH);
      std::string line = std::string("\"") + self + "\" sleep";
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      if (CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
    }
    Sleep(30000);
    return 0;
  }
  if (argc < 4) return 1;
  if (mode == "fill") {
    std::ofstream out(argv[argc - 1], std::ios::binary);
    std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 256 && out; ++i) out.write(chunk.data(), chunk.size());
    out.close();
    if (const char* log_path = std::getenv("STANDIN_LOG")) {
      std::ofstream(log_path, std::ios::app) << "filled\n";
    }
    return 0;
  }
  if (mode == "x") return Extract(argv[argc - 2], argv[argc - 1]);
  if (mode == "a") return Add(argv[argc - 2], argv[argc - 1]);
  if (mode == "break") {
    std::ofstream(argv[argc - 2], std::ios::binary | std::ios::trunc);
    return 2;
  }
  return 1;
}
