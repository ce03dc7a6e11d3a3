// Runs a command where some system calls are refused, as a container's seccomp profile refuses
// them: refuse_syscalls EPERM|ENOSYS CALL[,CALL...] -- COMMAND [ARG...]. The filter holds for the
// command and everything it starts.
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
// The audit architecture value that the filter compares with seccomp_data.arch.
#define ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define ARCH AUDIT_ARCH_AARCH64
#else
#error "no seccomp architecture known for this machine"
#endif

struct Named {
  const char* name;
  int value;
};

static const struct Named kCalls[] = {{"pidfd_open", SYS_pidfd_open}, {"pidfd_getfd", SYS_pidfd_getfd}};
static const struct Named kErrors[] = {{"EPERM", EPERM}, {"ENOSYS", ENOSYS}};

// Linear search by exact name. The -1 for an unknown name cannot clash with a real entry, because
// every value in both tables is non-negative.
static int Find(const struct Named* table, size_t size, const char* name) {
  for (size_t i = 0; i < size; ++i)
    if (strcmp(table[i].name, name) == 0) return table[i].value;
  return -1;
}

static int Usage(void) {
  fprintf(stderr, "usage: refuse_syscalls EPERM|ENOSYS pidfd_open|pidfd_getfd[,...] -- COMMAND [ARG...]\n");
  return 2;
}

int main(int argc, char** argv) {
  // Needs at least the error, the call list, "--" and a command, with "--" exactly in argv[3].
  if (argc < 5 || strcmp(argv[3], "--") != 0) return Usage();
  const int error = Find(kErrors, sizeof kErrors / sizeof *kErrors, argv[1]);
  if (error < 0) return Usage();

  enum { kMaxCalls = sizeof kCalls / sizeof *kCalls };
  int calls[kMaxCalls];
  int count = 0;
  // strtok splits argv[2] in place and skips empty pieces, so ",," gives no calls and a filter
  // that refuses nothing. A repeated name still takes a slot, so a third name of any kind goes to
  // Usage.
  for (char* name = strtok(argv[2], ","); name; name = strtok(NULL, ",")) {
    const int call = Find(kCalls, kMaxCalls, name);
    if (call < 0 || count == kMaxCalls) return Usage();
    calls[count++] = call;
  }

  // A call of another architecture's numbering would slip past the numbers below: it ends the
  // process instead.
  struct sock_filter filter[5 + 2 * kMaxCalls];
  // Five fixed instructions (arch load, arch test, kill, number load, allow) plus two per call.
  // With both calls listed, n ends at 9.
  int n = 0;
  filter[n++] = (struct sock_filter)BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch));
  filter[n++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 1, 0);
  filter[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  filter[n++] = (struct sock_filter)BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
  for (int i = 0; i < count; ++i) {
    // On a match, fall into the next instruction, which returns the error. Otherwise skip it to
    // the next test or to the final allow.
    filter[n++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (unsigned)calls[i], 0, 1);
    filter[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned)error);
  }
  filter[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  const struct sock_fprog program = {(unsigned short)n, filter};

  // An unprivileged process may not install a filter until no-new-privileges is set, so that comes
  // first.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    perror("refuse_syscalls: seccomp");
    return 1;
  }
  // execvp returns only on failure. 127 marks a command that could not be started.
  execvp(argv[4], argv + 4);
  perror(argv[4]);
  return 127;
}
