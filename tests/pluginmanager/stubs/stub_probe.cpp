/*
 * Keeps one mutex-guarded, process-wide event list that stubs append to and tests copy or clear;
 * the list is never freed, so late unload handlers can still record.
 */
#include "stub_probe.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string>& Events() {
  static auto* events = new std::vector<std::string>;  // outlives the stubs' unload handlers
  return *events;
}
}  // namespace

void StubProbeRecord(const std::string& event) {
  std::lock_guard<std::mutex> hold(g_lock);
  Events().push_back(event);
}

std::vector<std::string> StubProbeEvents() {
  std::lock_guard<std::mutex> hold(g_lock);
  return Events();
}

void StubProbeClear() {
  std::lock_guard<std::mutex> hold(g_lock);
  Events().clear();
}
