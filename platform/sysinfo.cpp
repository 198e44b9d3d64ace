#include "platform/sysinfo.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace plat {
namespace {

// Value in kB of a "Name:   123 kB" line of a /proc file, or -1.
long long ProcKb(const char* path, const char* name) {
  FILE* f = std::fopen(path, "re");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
      std::sscanf(line + n + 1, "%lld", &kb);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

}  // namespace

bool GetMemoryStatus(MemoryStatus* out) {
  long long phys = ProcKb("/proc/meminfo", "MemAvailable");
  long long used = ProcKb("/proc/self/status", "VmSize");
  if (phys < 0) return false;
  out->availPhys = uint64_t(phys) * 1024u;
  struct rlimit rl {};
  uint64_t limit = UINT64_MAX;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) limit = rl.rlim_cur;
  // Without a limit the 47-bit user address space of x86-64 is what remains.
  if (limit == UINT64_MAX) limit = uint64_t(1) << 47;
  uint64_t usedBytes = used > 0 ? uint64_t(used) * 1024u : 0;
  out->availVirtual = limit > usedBytes ? limit - usedBytes : 0;
  return true;
}

}  // namespace plat
