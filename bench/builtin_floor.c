/* The floor of the built-in reader's scenario: reads one member of every archive in-process
 * with libarchive and does nothing else. Per archive: a reader of the format its extension
 * names (every format and filter for another extension), the archive opened, headers walked to
 * the first name that equals MEMBER ignoring case, that member read into a buffer.
 *
 * Usage: builtin_floor ARCHIVE_LIST MEMBER
 * Prints "N of M archives hold MEMBER"; exit code 0, 1 when the list cannot be read. */
#include <archive.h>
#include <archive_entry.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

static void SupportFormats(struct archive* a, const char* path) {
  const char* dot = strrchr(path, '.');
  const char* ext = dot != NULL ? dot + 1 : "";
  if (strcasecmp(ext, "zip") == 0) {
    archive_read_support_format_zip(a);
  } else if (strcasecmp(ext, "lzh") == 0 || strcasecmp(ext, "lha") == 0) {
    archive_read_support_format_lha(a);
  } else if (strcasecmp(ext, "7z") == 0) {
    archive_read_support_format_7zip(a);
  } else {
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
  }
}

static int ReadMember(const char* path, const char* member) {
  static char buffer[65536];
  struct archive* a = archive_read_new();
  SupportFormats(a, path);
  int found = 0;
  if (archive_read_open_filename(a, path, 16384) == ARCHIVE_OK) {
    struct archive_entry* entry;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      const char* name = archive_entry_pathname(entry);
      if (name == NULL || strcasecmp(name, member) != 0) continue;
      while (archive_read_data(a, buffer, sizeof buffer) > 0) {
      }
      found = 1;
      break;
    }
  }
  archive_read_free(a);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: builtin_floor ARCHIVE_LIST MEMBER\n");
    return 64;
  }
  FILE* list = fopen(argv[1], "r");
  if (list == NULL) {
    perror("builtin_floor");
    return 1;
  }
  char path[4096];
  unsigned long total = 0, found = 0;
  while (fgets(path, sizeof path, list) != NULL) {
    path[strcspn(path, "\n")] = '\0';
    if (path[0] == '\0') continue;
    ++total;
    found += (unsigned long)ReadMember(path, argv[2]);
  }
  fclose(list);
  printf("%lu of %lu archives hold %s\n", found, total, argv[2]);
  return 0;
}
