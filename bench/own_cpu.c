/* Runs a command and writes the CPU time that its own process used, without the children it
 * waited for (the unpackers and packers), in seconds to OUTFILE. The figure comes from the
 * kernel's scheduler account of the process (/proc/PID/schedstat, nanoseconds), read while the
 * ended process is still unreaped. It shows the program's own work apart from the noise of
 * the external programs' run times.
 *
 * Usage: own_cpu OUTFILE PROGRAM [ARGS...]   (PROGRAM is looked up in PATH; exit code: the
 * program's) */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: own_cpu OUTFILE PROGRAM [ARGS...]\n");
    return 64;
  }
  pid_t pid;
  if (posix_spawnp(&pid, argv[2], NULL, NULL, argv + 2, environ) != 0) {
    perror("own_cpu");
    return 127;
  }
  siginfo_t info;
  while (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) return 1;
  }
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/schedstat", (long)pid);
  unsigned long long run_ns = 0;
  FILE* stat = fopen(path, "r");
  if (stat != NULL) {
    if (fscanf(stat, "%llu", &run_ns) != 1) run_ns = 0;
    fclose(stat);
  }
  FILE* out = fopen(argv[1], "w");
  if (out != NULL) {
    fprintf(out, "%.6f\n", (double)run_ns / 1e9);
    fclose(out);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
