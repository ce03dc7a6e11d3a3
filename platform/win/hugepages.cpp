#include "hugepages.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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

// The program's own file. The kernel names a process after the file it executes, so the restart
// runs this, not the /proc/self/exe link (which would name it "exe" for ps, top and killall).
// Empty when the file is gone (replaced by a new build, say): the process then goes on as it is.
std::string OwnFile() {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  constexpr std::string_view kGone = " (deleted)";
  if (path.ends_with(kGone) || access(path.c_str(), X_OK) != 0) return {};
  return path;
}

// Whether a GLIBC_TUNABLES value already says how malloc is to use huge pages.
bool HugePageSettingGiven(const char* tunables) {
  return tunables && std::string_view(tunables).find("glibc.malloc.hugetlb") != std::string_view::npos;
}

}  // namespace

void StartWithHugePageMemory() {
  const char* tunables = std::getenv(kTunables);
  const std::string had = tunables ? tunables : "";
  // The caller's own huge-page choice stands, and a second start finds the setting made by the
  // first. Other tunables of the caller's are kept, with the huge-page setting added to them.
  if (HugePageSettingGiven(tunables) || !KernelGivesHugePages()) return;
  const std::string self = OwnFile();
  std::vector<std::string> args = OwnArguments();
  if (self.empty() || args.empty()) return;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Ours first: glibc cuts the variable in the process's own copy of its start-up environment
  // (what /proc/PID/environ shows) after the first tunable it reads, so ours stays visible there.
  const std::string with = had.empty() ? kHugePages : std::string(kHugePages) + ":" + had;
  if (setenv(kTunables, with.c_str(), 1) != 0) return;
  execv(self.c_str(), argv.data());
  // Not restarted: go on in 4 KiB pages, with the environment as it was.
  if (tunables) setenv(kTunables, had.c_str(), 1);
  else unsetenv(kTunables);
}

}  // namespace win
