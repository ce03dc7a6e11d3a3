// Resident memory of this process, for the checks and the soak run that watch a long show.
#pragma once

#include <fstream>
#include <string>

namespace velmora_support {

// VmRSS in kilobytes; -1 when /proc does not say.
inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace velmora_support
