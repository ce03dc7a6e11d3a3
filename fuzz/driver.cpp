// Feeds files to a fuzz target without libFuzzer, so the normal build keeps every target and its
// corpus in use: each argument is a file or a folder of files. A crash fails the run as it would
// under the fuzzer; so do an input that runs longer than the time limit or a peak memory above
// the limit, which the fuzzer reports as timeouts and out-of-memory findings.
//
//   fuzz_NAME [-timeout=SECONDS] [-rss_limit_mb=MB] PATH...
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

const char* g_current = "";

void OnAlarm(int) {
  const char msg[] = "fuzz driver: input ran past the time limit: ";
  (void)!write(2, msg, sizeof msg - 1);
  (void)!write(2, g_current, std::strlen(g_current));
  (void)!write(2, "\n", 1);
  _exit(70);
}

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  unsigned timeout = 25;
  long rssLimitMb = 2048;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("-timeout=", 0) == 0) {
      timeout = static_cast<unsigned>(std::atoi(arg.c_str() + 9));
      continue;
    }
    if (arg.rfind("-rss_limit_mb=", 0) == 0) {
      rssLimitMb = std::atol(arg.c_str() + 14);
      continue;
    }
    if (arg.rfind("-", 0) == 0) continue;  // other fuzzer flags mean nothing here
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(arg, ec)) {
      files.push_back(arg);
    } else {
      std::fprintf(stderr, "fuzz driver: no such file or folder: %s\n", arg.c_str());
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  std::signal(SIGALRM, OnAlarm);
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = file.string();
    g_current = name.c_str();
    alarm(timeout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    alarm(0);
    if (PeakRssMb() > rssLimitMb) {
      std::fprintf(stderr, "fuzz driver: peak memory %ld MB above %ld MB after %s\n", PeakRssMb(), rssLimitMb,
                   name.c_str());
      return 71;
    }
  }
  std::printf("fuzz driver: %zu inputs ran, peak memory %ld MB\n", files.size(), PeakRssMb());
  return 0;
}
