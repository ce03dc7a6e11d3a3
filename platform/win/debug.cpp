/*
 * Sends OutputDebugStringA text to a replaceable sink, or to stderr when none is set. One mutex
 * guards both swapping the sink and every write, so a sink is never replaced in the middle of a
 * call.
 */
#include "win/debug.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

win::DebugOutputSink& Sink() {
  static win::DebugOutputSink sink;
  return sink;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::lock_guard<std::mutex> hold(SinkLock());
  if (Sink()) {
    Sink()(text);
  } else {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

namespace win {

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
  std::lock_guard<std::mutex> hold(SinkLock());
  DebugOutputSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

}  // namespace win
