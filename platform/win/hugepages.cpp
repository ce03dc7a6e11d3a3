#include "hugepages.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace win {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";

bool KernelGivesHugePages() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(in, modes);
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// The arguments the process was started with, as the kernel keeps them.
std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\0', at);
    args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return args;
}

}  // namespace

void StartWithHugePageMemory() {
  const char* tunables = std::getenv(kTunables);
  const std::string had = tunables ? tunables : "";
  // Any malloc setting of the caller's is left as it is, and so is a second start.
  if (had.find("glibc.malloc.hugetlb") != std::string::npos || !KernelGivesHugePages()) return;
  std::vector<std::string> args = OwnArguments();
  if (args.empty()) return;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string with = had.empty() ? kHugePages : had + ":" + kHugePages;
  if (setenv(kTunables, with.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv.data());
  // Not restarted: go on in 4 KiB pages, with the environment as it was.
  if (tunables) setenv(kTunables, had.c_str(), 1);
  else unsetenv(kTunables);
}

}  // namespace win
