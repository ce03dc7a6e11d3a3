// The check every change of engine state the render thread reads (shown layers, values and
// their public index, media slots, the layer tree) makes first, and every read of a value the
// frame may write (a fade's step, a take played into an export). The engine knows nothing of the
// threads that drive it: whoever runs its frames on a thread of their own installs a guard on
// it (CQelRenderEngine::SetChangeGuard), and from then on a change or such a read made from
// outside the frame and outside that owner's hold is reported through the guard. Before one is
// installed (loading, tests of the engine alone) nothing is checked.
#pragma once

class IQelChangeGuard {
 public:
  // Reports the change when the calling thread may not make it now; the change goes on either
  // way (refusing it would leave the engine half changed).
  virtual void CheckChange(const char* what) const = 0;
  // Reports the read when the calling thread may not read now: what it gets may be half
  // written. The frame reads values all the time, so the check costs it next to nothing.
  virtual void CheckRead(const char* what) const = 0;

 protected:
  ~IQelChangeGuard() = default;
};
