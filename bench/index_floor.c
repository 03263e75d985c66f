/* The floor of the index scenario: the least work that writes the same index.htm for a list
 * of plain ASCII entries (no colour codes, tabs or bytes above 127, which it refuses). It
 * reads the template's seven sections once and splits each at its "%s" conversions, reads
 * the list in one read, escapes the values as it copies them, turns line ends into CR LF as
 * it goes, and writes the page with one write.
 *
 * Usage: index_floor TEMPLATE LIST PAGE AREA_NAME DESCRIPTION_COLUMN [utf8]
 *   without "utf8", description lines lose their leading blanks (the windows-1251 page); with
 *   it, they keep them from the description column on (the UTF-8 pages). */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define SECTIONS 7
#define MAX_PIECES 16

struct section {
  const char* piece[MAX_PIECES]; /* the text between the conversions */
  size_t length[MAX_PIECES];
  int slots; /* pieces - 1 */
};

static struct section sections[SECTIONS];
static char* out;
static size_t used;

static char* read_all(const char* path, size_t* size) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) { perror(path); exit(1); }
  char* data = malloc((size_t)st.st_size + 1);
  size_t got = 0;
  while (got < (size_t)st.st_size) {
    ssize_t n = read(fd, data + got, (size_t)st.st_size - got);
    if (n <= 0) { perror(path); exit(1); }
    got += (size_t)n;
  }
  close(fd);
  data[got] = '\0';
  *size = got;
  return data;
}

/* Appends text with each LF as CR LF. */
static void put(const char* text, size_t length) {
  const char* end = text + length;
  while (text < end) {
    const char* lf = memchr(text, '\n', (size_t)(end - text));
    size_t run = lf ? (size_t)(lf - text) : (size_t)(end - text);
    memcpy(out + used, text, run);
    used += run;
    if (!lf) break;
    out[used++] = '\r';
    out[used++] = '\n';
    text = lf + 1;
  }
}

static void put_escaped(const char* text, size_t length) {
  size_t from = 0;
  for (size_t i = 0; i < length; ++i) {
    const char* entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&#39;"; break;
      default: continue;
    }
    put(text + from, i - from);
    put(entity, strlen(entity));
    from = i + 1;
  }
  put(text + from, length - from);
}

/* Section k with its conversions taking values[0..count) (missing ones stay "%s"). */
static void put_section(int k, const char* const* values, const size_t* lengths, int count) {
  const struct section* s = &sections[k];
  for (int p = 0; p <= s->slots; ++p) {
    put(s->piece[p], s->length[p]);
    if (p == s->slots) break;
    if (p < count) put_escaped(values[p], lengths[p]);
    else put("%s", 2);
  }
}

/* The template: comment lines dropped, sections cut by empty lines, "%%" as "%". */
static void read_template(const char* path) {
  size_t size;
  char* text = read_all(path, &size);
  char* cooked = malloc(size + 1);
  size_t at = 0, length = 0;
  int current = 0;
  char* start = cooked;
  while (at < size && current < SECTIONS) {
    char* lf = memchr(text + at, '\n', size - at);
    size_t line = lf ? (size_t)(lf - (text + at)) + 1 : size - at;
    if (strncmp(text + at, "<!-- ", 5) == 0) { at += line; continue; }
    if (line <= 1) {
      cooked[length] = '\0';
      ++current;
      if (current < SECTIONS) start = cooked + ++length;
      at += line;
      (void)start;
      continue;
    }
    memcpy(cooked + length, text + at, line);
    length += line;
    at += line;
  }
  cooked[length] = '\0';
  /* Split each section, now in cooked as NUL-separated strings. */
  char* s = cooked;
  for (int k = 0; k < SECTIONS; ++k) {
    struct section* sec = &sections[k];
    sec->slots = 0;
    char* piece = s;
    char* w = s;
    char* r = s;
    sec->piece[0] = piece;
    while (*r) {
      if (r[0] == '%' && r[1] == '%') { *w++ = '%'; r += 2; continue; }
      if (r[0] == '%' && r[1] == 's' && sec->slots + 1 < MAX_PIECES) {
        sec->length[sec->slots] = (size_t)(w - piece);
        r += 2;
        piece = w;
        sec->piece[++sec->slots] = piece;
        continue;
      }
      *w++ = *r++;
    }
    sec->length[sec->slots] = (size_t)(w - piece);
    s = r + (k + 1 < SECTIONS && r < cooked + length ? 1 : 0);
  }
}

static int above_blank(char c) { return (unsigned char)c > 32; }

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: index_floor TEMPLATE LIST PAGE AREA_NAME COLUMN [utf8]\n");
    return 64;
  }
  read_template(argv[1]);
  size_t size;
  char* list = read_all(argv[2], &size);
  const char* area = argv[4];
  size_t column = (size_t)atoi(argv[5]);
  int utf8 = argc > 6 && strcmp(argv[6], "utf8") == 0;
  out = malloc(size * 8 + 65536);
  static const char marker[] = "<!-- Created by Lomarix -->\n";
  put(marker, sizeof marker - 1);
  const char* head[2] = {area, area};
  size_t head_lengths[2] = {strlen(area), strlen(area)};
  put_section(0, head, head_lengths, 2);

  static const char hex[] = "0123456789ABCDEF";
  char link[3 * 256];
  int open_entry = 0;
  int line_number = 0; /* description lines of the open entry */
  int column_seen = 0;
  size_t at = 0;
  while (at < size) {
    char* lf = memchr(list + at, '\n', size - at);
    size_t end = lf ? (size_t)(lf - list) : size;
    size_t next = lf ? end + 1 : size;
    const char* line = list + at;
    size_t length = end - at;
    if (length > 0 && line[length - 1] == '\r') --length;
    for (size_t i = 0; i < length; ++i) {
      unsigned char c = (unsigned char)line[i];
      if (c >= 0x80 || c == 27 || c == '\t' || c == '@' || c < 32) {
        fprintf(stderr, "index_floor: not a plain ASCII list\n");
        return 1;
      }
    }
    size_t from = column;
    if (length > 0 && above_blank(line[0])) {
      if (open_entry) {
        if (line_number == 0) {
          const char* blank = " ";
          size_t one = 1;
          put_section(3, &blank, &one, 1);
        }
        put_section(5, NULL, NULL, 0);
      }
      size_t name = 0;
      while (name < length && name < 256 && above_blank(line[name])) ++name;
      size_t l = 0;
      for (size_t i = 0; i < name; ++i) {
        unsigned char c = (unsigned char)line[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
          link[l++] = (char)c;
        } else {
          link[l++] = '%';
          link[l++] = hex[c >> 4];
          link[l++] = hex[c & 15];
        }
      }
      const char* values[2] = {link, line};
      size_t lengths[2] = {l, name};
      put_section(1, values, lengths, 2);
      open_entry = 1;
      line_number = 0;
      size_t c = name;
      while (c < length && line[c] == ' ') ++c;
      if (c >= length) { at = next; continue; }
      if (c < column) {
        size_t count = column - c;
        if (count > 256) count = 256;
        size_t have = c + count <= length ? count : length - c;
        if (have == count && line[c + count - 1] == ' ') --have;
        const char* text = line + c;
        put_section(2, &text, &have, 1);
        column_seen = 1;
      } else if (column_seen) {
        const char* none = "";
        size_t zero = 0;
        put_section(2, &none, &zero, 1);
      }
    } else if (!open_entry) {
      at = next;
      continue;
    }
    if (length > from) {
      size_t c = from;
      if (!utf8) while (c < length && line[c] == ' ') ++c;
      size_t text_end = lf ? length + 1 : length; /* the line end goes with the text */
      int blank_only = 1;
      for (size_t i = c; i < length; ++i) if (line[i] != ' ') { blank_only = 0; break; }
      if (!(blank_only && !lf)) {
        char keep = list[at + length];
        list[at + length] = '\n';
        const char* text = line + c;
        size_t n = (lf ? text_end : length) - c;
        put_section(line_number == 0 ? 3 : 4, &text, &n, 1);
        list[at + length] = keep;
        ++line_number;
      }
    }
    at = next;
  }
  if (open_entry) {
    if (line_number == 0) {
      const char* blank = " ";
      size_t one = 1;
      put_section(3, &blank, &one, 1);
    }
    put_section(5, NULL, NULL, 0);
  }
  put_section(6, NULL, NULL, 0);

  int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) { perror(argv[3]); return 1; }
  size_t done = 0;
  while (done < used) {
    ssize_t n = write(fd, out + done, used - done);
    if (n <= 0) { perror(argv[3]); return 1; }
    done += (size_t)n;
  }
  close(fd);
  return 0;
}
