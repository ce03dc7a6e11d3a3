// Linked into every program of the ThreadSanitizer build (scripts/sanitize.sh thread): the threads
// Qt starts for itself go unchecked. Its thread pool scales, converts and draws images in bands
// for the UI thread; others read X11 events or talk D-Bus. Qt hands them their work and waits for
// it through futexes the sanitizer cannot see, so what they do is reported against the UI thread,
// in Qt functions the sanitizer cannot name (Qt ships without their symbols) and that draw our own
// pictures on the UI thread as well: no suppression can tell those reports from a race of ours
// with Qt's image code. Left out by thread, Qt's code stays checked on our threads.
// None of our code may run on a thread Qt starts (we use no QThread, QThreadPool or QtConcurrent):
// it would go unchecked.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct Start {
  void* (*routine)(void*);
  void* arg;
};

void* UncheckedStart(void* p) {
  const Start start = *static_cast<Start*>(p);
  std::free(p);
  __tsan_ignore_thread_begin();
  void* result = start.routine(start.arg);
  // The sanitizer ends the process when a thread finishes with its accesses still ignored.
  __tsan_ignore_thread_end();
  return result;
}

// Looked up on first use; no static guard, so that C programs link this too (CMake's checks).
Create Next() {
  static std::atomic<Create> next{nullptr};
  Create found = next.load(std::memory_order_acquire);
  if (!found) {
    found = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    next.store(found, std::memory_order_release);
  }
  return found;
}

bool CalledFromQt(void* caller) {
  Dl_info info;
  return dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "/libQt6");
}

}  // namespace

// Stands before the sanitizer's own pthread_create, which it calls for every thread.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
  if (CalledFromQt(__builtin_return_address(0))) {
    if (auto* start = static_cast<Start*>(std::malloc(sizeof(Start)))) {
      *start = {routine, arg};
      const int result = Next()(thread, attr, UncheckedStart, start);
      if (result != 0) std::free(start);
      return result;
    }
  }
  return Next()(thread, attr, routine, arg);
}
