// Resident memory of this process, for the checks and the soak run that watch a long show.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

namespace velmora_support {

// The sanitizer this build runs under, or null. Its own shadow memory and allocation records
// grow with the run, so a memory bound says nothing about our code there.
inline const char* MemoryMeasuringSanitizer() {
#if defined(__SANITIZE_THREAD__)
  return "ThreadSanitizer";
#elif defined(__SANITIZE_ADDRESS__)
  return "AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  return "ThreadSanitizer";
#elif __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return "AddressSanitizer";
#else
  return nullptr;
#endif
#else
  return nullptr;
#endif
}

// A "Key:  N kB" line of /proc/self/status in kilobytes; -1 when /proc does not say.
inline long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// VmRSS: everything resident, mapped libraries' pages included.
inline long ResidentKb() { return StatusKb("VmRSS"); }

// RssAnon: the heap and other private memory only. A leak shows here; mapped library pages that
// the kernel drops and pages back in under memory pressure do not.
inline long AnonymousResidentKb() { return StatusKb("RssAnon"); }

// What the allocator has handed out and not had back, in kilobytes: unlike the resident
// figures, this does not grow with the arenas and free pages a busy machine's thread timing
// leaves behind, so it tells a leak from allocator slack.
inline long HeapInUseKb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

}  // namespace velmora_support
