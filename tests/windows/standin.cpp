// A stand-in archiver for the Windows end-to-end cases, built as a Windows program.
// Its "archive" is a text file of members, each "== NAME" followed by the member's lines.
//   standin x ... ARCHIVE MEMBER   extract MEMBER (any letter case) into the working directory
//   standin a ... ARCHIVE MEMBER   append the file MEMBER to ARCHIVE (a ZIP: stored)
//   standin echo ...               only log
//   standin sleep [spawn] ...      sleep 30 s; with spawn, start a sleeping copy of itself first
//   standin fill ... MEMBER        write 256 MiB into MEMBER, then log "filled"
//   standin break ... ARCHIVE MEMBER  cut ARCHIVE to nothing and fail, as a broken packer does
// With STANDIN_LOG set, every run appends its argument vector there, one "[arg]" per line.
// With STANDIN_HOLD=MS, x waits that long after writing the member and a before reading it,
// so that a run sharing the directory would meet the file there.
#include <windows.h>

#include <cctype>
#include <cstdint>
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

std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Get(const std::string& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

// A real ZIP archive (one without a comment) gets the member stored at its end; any other
// file gets a text member appended.
int Add(const std::string& archive, const std::string& member) {
  std::ifstream in(member, std::ios::binary);
  if (!in) return 12;
  std::ostringstream body;
  body << in.rdbuf();
  std::string data = body.str();
  std::ifstream old_in(archive, std::ios::binary);
  std::ostringstream old_body;
  old_body << old_in.rdbuf();
  std::string zip = old_body.str();
  if (zip.size() < 22 || Get(zip, zip.size() - 22, 4) != 0x06054b50) {
    std::ofstream out(archive, std::ios::binary | std::ios::app);
    out << "== " << member << "\n" << data;
    return out ? 0 : 3;
  }
  std::size_t end = zip.size() - 22;
  std::uint32_t count = Get(zip, end + 10, 2);
  std::uint32_t central_size = Get(zip, end + 12, 4);
  std::uint32_t central_at = Get(zip, end + 16, 4);
  std::uint32_t crc = Crc32(data);
  auto size = static_cast<std::uint32_t>(data.size());
  auto name_size = static_cast<std::uint32_t>(member.size());
  std::string out = zip.substr(0, central_at);
  auto local_at = static_cast<std::uint32_t>(out.size());
  Put(out, 0x04034b50, 4), Put(out, 10, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4);
  Put(out, crc, 4), Put(out, size, 4), Put(out, size, 4), Put(out, name_size, 2), Put(out, 0, 2);
  out += member + data;
  auto new_central_at = static_cast<std::uint32_t>(out.size());
  out += zip.substr(central_at, central_size);
  Put(out, 0x02014b50, 4), Put(out, 10, 2), Put(out, 10, 2), Put(out, 0, 2), Put(out, 0, 2);
  Put(out, 0, 4), Put(out, crc, 4), Put(out, size, 4), Put(out, size, 4);
  Put(out, name_size, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 2);
  Put(out, 0, 4), Put(out, local_at, 4);
  out += member;
  std::uint32_t new_central_size = static_cast<std::uint32_t>(out.size()) - new_central_at;
  Put(out, 0x06054b50, 4), Put(out, 0, 2), Put(out, 0, 2), Put(out, count + 1, 2);
  Put(out, count + 1, 2), Put(out, new_central_size, 4), Put(out, new_central_at, 4);
  Put(out, 0, 2);
  std::ofstream write(archive, std::ios::binary | std::ios::trunc);
  write << out;
  return write ? 0 : 3;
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
  DWORD hold = 0;
  if (const char* ms = std::getenv("STANDIN_HOLD")) hold = static_cast<DWORD>(std::atoi(ms));
  if (mode == "x") {
    int status = Extract(argv[argc - 2], argv[argc - 1]);
    Sleep(hold);
    return status;
  }
  if (mode == "a") {
    Sleep(hold);
    return Add(argv[argc - 2], argv[argc - 1]);
  }
  if (mode == "break") {
    std::ofstream(argv[argc - 2], std::ios::binary | std::ios::trunc);
    return 2;
  }
  return 1;
}
