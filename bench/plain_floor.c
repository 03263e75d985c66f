/* The floor of the plain-file scenario: the least work that writes the same list. It reads
 * the directory once, takes each file's size and date from one fstatat relative to the open
 * directory, finds its entry of the old list in a hash table, and writes the list in one
 * buffered stream.
 *
 * With "sorted" it writes the files in the list's sorted order: the names are read first and
 * ordered by qsort, upper-cased and with the dot first, equal upper-case names by their bytes.
 *
 * Usage: plain_floor OLD_LIST NEW_LIST DESCRIPTION_COLUMN [sorted]
 *   run in the area; entries are "name size date description" lines with indented
 *   continuation lines, descriptions from DESCRIPTION_COLUMN (0-based) on. */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* An entry of the old list, held as a byte offset into text rather than as a copy. The length fits
   a byte because words longer than 13 are never stored. */
struct entry {
  size_t line;
  uint32_t hash;
  unsigned char length;
};

static char* text;
static size_t text_size;
static struct entry* entries;
/* Open-addressed table over entries: a slot holds an entry's index plus one, so the 0 that calloc
   leaves means empty. */
static uint32_t* slots;
static uint32_t mask;

/* Letters are upper-cased before they are mixed in, so README.TXT and readme.txt get one hash.
   Lookups compare hashes before bytes and rely on this. */
static uint32_t hash_name(const char* name, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ (unsigned char)toupper(name[i])) * 16777619u;
  return hash;
}

/* Counts at most 14 characters, so a result of 14 means "longer than 13" and the caller drops the
   line. */
static size_t word_length(const char* at) {
  size_t n = 0;
  while ((unsigned char)at[n] > 32 && n < 14) ++n;
  return n;
}

/* Compares length bytes of both names without looking for an end, so callers check that the
   lengths are equal first. */
static int same_name(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (toupper((unsigned char)a[i]) != toupper((unsigned char)b[i])) return 0;
  return 1;
}

/* qsort passes pointers to the array's elements, hence the double indirection. The end of a name
   is tested before the dot, so "A" comes before "A.ZIP", and "A.ZIP" before "A-B.ZIP" although '-'
   has the lower code. */
static int compare_names(const void* pa, const void* pb) {
  const unsigned char* a = *(const unsigned char* const*)pa;
  const unsigned char* b = *(const unsigned char* const*)pb;
  for (size_t i = 0;; ++i) {
    int x = toupper(a[i]), y = toupper(b[i]);
    if (x == 0 || y == 0) {
      if (x != y) return x == 0 ? -1 : 1;
      break;
    }
    if (x == y) continue;
    if (x == '.') return -1;
    if (y == '.') return 1;
    return x < y ? -1 : 1;
  }
  /* Names equal but for case still need a fixed order, since qsort is not stable. */
  return strcmp((const char*)a, (const char*)b);
}

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && strcmp(argv[4], "sorted") == 0)) {
    fprintf(stdout, "usage: plain_floor OLD_LIST NEW_LIST DESCRIPTION_COLUMN [sorted]\n");
    return 64;
  }
  int sorted = argc == 5;
  size_t column = (size_t)atoi(argv[3]);
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  struct stat st;
  fstat(fd, &st);
  text_size = (size_t)st.st_size;
  text = malloc(text_size + 1);
  for (size_t got = 0; got < text_size;) {
    ssize_t n = read(fd, text + got, text_size - got);
    if (n <= 0) return 1;
    got += (size_t)n;
  }
  /* Stops word_length on a last line that has no line end; the byte lies outside text_size, so the
     line loops never see it. */
  text[text_size] = '\n';
  close(fd);

  size_t count = 0, capacity = 1024;
  entries = malloc(capacity * sizeof *entries);
  for (size_t at = 0; at < text_size;) {
    char* end = memchr(text + at, '\n', text_size - at);
    size_t next = end ? (size_t)(end - text) + 1 : text_size;
    if ((unsigned char)text[at] > 32) {
      size_t length = word_length(text + at);
      if (length <= 13) {
        if (count == capacity) entries = realloc(entries, (capacity *= 2) * sizeof *entries);
        entries[count].line = at;
        entries[count].length = (unsigned char)length;
        entries[count].hash = hash_name(text + at, length);
        ++count;
      }
    }
    at = next;
  }
  /* A power of two lets mask replace a division, and at least twice the entry count keeps empty
     slots, which end every probe. 600 entries give 2048 slots. */
  size_t table = 16;
  while (table < count * 2) table *= 2;
  slots = calloc(table, sizeof *slots);
  mask = (uint32_t)(table - 1);
  /* Runs backwards so that the first of several equal names wins: with entries 2 and 7 alike, 7 is
     stored as 8, then 2 overwrites it with 3. */
  for (size_t i = count; i-- > 0;) {
    uint32_t slot = entries[i].hash & mask;
    while (slots[slot] != 0) {
      struct entry* held = &entries[slots[slot] - 1];
      if (held->hash == entries[i].hash && held->length == entries[i].length &&
          same_name(text + held->line, text + entries[i].line, held->length))
        break;
      slot = (slot + 1) & mask;
    }
    slots[slot] = (uint32_t)(i + 1);
  }

  /* Opened only after the old list is wholly in memory, so both arguments may name the same file. */
  FILE* out = fopen(argv[2], "wb");
  if (out == NULL) return 1;
  static char buffer[1 << 16];
  setvbuf(out, buffer, _IOFBF, sizeof buffer);
  DIR* dir = opendir(".");
  int dir_fd = dirfd(dir);
  unsigned long files = 0, found = 0;
  char** names = NULL;
  size_t name_count = 0, next_name = 0;
  if (sorted) {
    size_t name_capacity = 1024;
    names = malloc(name_capacity * sizeof *names);
    struct dirent* d;
    while ((d = readdir(dir)) != NULL) {
      if (d->d_name[0] == '.' || d->d_type != DT_REG) continue;
      if (name_count == name_capacity) names = realloc(names, (name_capacity *= 2) * sizeof *names);
      /* Copied because a later readdir may overwrite the record. */
      names[name_count++] = strdup(d->d_name);
    }
    qsort(names, name_count, sizeof *names, compare_names);
  }
  for (;;) {
    const char* d_name;
    if (sorted) {
      if (next_name == name_count) break;
      d_name = names[next_name++];
    } else {
      struct dirent* d = readdir(dir);
      if (d == NULL) break;
      if (d->d_name[0] == '.' || d->d_type != DT_REG) continue;
      d_name = d->d_name;
    }
    /* The new list already exists in the area by now and must not list itself. */
    if (strcmp(d_name, argv[2]) == 0) continue;
    if (fstatat(dir_fd, d_name, &st, 0) != 0) continue;
    struct tm local;
    localtime_r(&st.st_mtime, &local);
    ++files;
    /* A name up to 13 characters and a size up to 8 digits make this prefix 33 characters wide. */
    fprintf(out, "%-13s%8llu %02d-%02d-%04d ", d_name, (unsigned long long)st.st_size,
            local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    size_t length = strlen(d_name);
    uint32_t hash = hash_name(d_name, length);
    uint32_t slot = hash & mask;
    struct entry* hit = NULL;
    while (slots[slot] != 0) {
      struct entry* held = &entries[slots[slot] - 1];
      if (held->hash == hash && held->length == length &&
          same_name(text + held->line, d_name, length)) {
        hit = held;
        break;
      }
      slot = (slot + 1) & mask;
    }
    if (hit == NULL) {
      fputs("\r\n", out);
      continue;
    }
    ++found;
    size_t at = hit->line;
    int first = 1;
    /* The entry's own line passes through first; after it, lines starting with a blank or control
       character belong to the entry, and the next name ends it. */
    while (at < text_size && (first || (unsigned char)text[at] <= 32)) {
      char* end = memchr(text + at, '\n', text_size - at);
      size_t next = end ? (size_t)(end - text) + 1 : text_size;
      size_t line_end = next;
      while (line_end > at && (text[line_end - 1] == '\n' || text[line_end - 1] == '\r')) --line_end;
      if (line_end > at + column) {
        /* Continuation lines are padded to the column; the first line already has the prefix
           there. */
        if (!first) fprintf(out, "%*s", (int)column, "");
        fwrite(text + at + column, 1, line_end - at - column, out);
        fputs("\r\n", out);
      }
      first = 0;
      at = next;
    }
  }
  closedir(dir);
  /* Closing flushes what is still buffered, so a late write error shows up here. */
  if (fclose(out) != 0) return 1;
  printf("Files: %lu / dized: %lu\n", files, found);
  return 0;
}
