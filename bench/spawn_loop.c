/* The floor of the archive scenarios: runs an archiver once per archive and member, the way
 * the program does, and nothing else. No shell and no fork: posix_spawn, output to /dev/null.
 *
 * Usage: spawn_loop [-u] [-w TEXT] WORKDIR ARCHIVE_LIST MEMBERS -- PROGRAM [ARGS...]
 *   WORKDIR       the child's working directory (the program's TMPDIR)
 *   ARCHIVE_LIST  a file with one archive path per line
 *   MEMBERS       comma-separated member names, each run in turn for every archive
 *   -u            delete WORKDIR/member after each run (what the program does after reading it)
 *   -w TEXT       write TEXT to a fresh WORKDIR/member before each run (what the add mode does
 *                 before each packer run)
 * Each run's argv: PROGRAM ARGS... archive member. Exit code 0, or 2 when a child cannot be
 * started. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#define kMaxMembers 8

int main(int argc, char** argv) {
  int unlink_after = 0;
  const char* fresh_text = NULL;
  int at = 1;
  for (;;) {
    if (at < argc && strcmp(argv[at], "-u") == 0) {
      unlink_after = 1;
      ++at;
    } else if (at + 1 < argc && strcmp(argv[at], "-w") == 0) {
      fresh_text = argv[at + 1];
      at += 2;
    } else {
      break;
    }
  }
  if (argc - at < 5 || strcmp(argv[at + 3], "--") != 0) {
    fprintf(stderr,
            "usage: spawn_loop [-u] [-w TEXT] WORKDIR ARCHIVE_LIST MEMBERS -- PROGRAM [ARGS...]\n");
    return 64;
  }
  const char* workdir = argv[at];
  const char* list_path = argv[at + 1];
  char members_text[1024];
  snprintf(members_text, sizeof members_text, "%s", argv[at + 2]);
  char* members[kMaxMembers];
  int member_count = 0;
  for (char* part = strtok(members_text, ","); part != NULL && member_count < kMaxMembers;
       part = strtok(NULL, ",")) {
    members[member_count++] = part;
  }
  int fixed = argc - (at + 4);
  char** child_argv = calloc((size_t)fixed + 3, sizeof(char*));
  if (child_argv == NULL) return 1;
  for (int i = 0; i < fixed; ++i) child_argv[i] = argv[at + 4 + i];

  FILE* list = fopen(list_path, "r");
  if (list == NULL || chdir(workdir) != 0) {
    perror("spawn_loop");
    return 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  char archive[4096];
  while (fgets(archive, sizeof archive, list) != NULL) {
    archive[strcspn(archive, "\n")] = '\0';
    if (archive[0] == '\0') continue;
    for (int m = 0; m < member_count; ++m) {
      if (fresh_text != NULL) {
        int fd = open(members[m], O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) return 1;
        size_t length = strlen(fresh_text);
        if (write(fd, fresh_text, length) != (ssize_t)length) return 1;
        close(fd);
      }
      child_argv[fixed] = archive;
      child_argv[fixed + 1] = members[m];
      child_argv[fixed + 2] = NULL;
      pid_t pid;
      int failed = posix_spawn(&pid, child_argv[0], &actions, NULL, child_argv, environ);
      if (failed != 0) {
        fprintf(stderr, "spawn_loop: %s: %s\n", child_argv[0], strerror(failed));
        return 2;
      }
      int status;
      while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
      }
      if (unlink_after) unlink(members[m]);
    }
  }
  fclose(list);
  return 0;
}
