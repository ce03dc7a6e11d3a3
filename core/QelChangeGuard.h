// The check every change of engine state the render thread reads (shown layers, values and
// their public index, media slots, the layer tree) makes first. The engine knows nothing of the
// threads that drive it: whoever runs its frames on a thread of their own installs a guard on
// it (CQelRenderEngine::SetChangeGuard), and from then on a change made from outside the frame
// and outside that owner's hold is reported through the guard. Before one is installed (loading,
// tests of the engine alone) no change is checked.
#pragma once

class IQelChangeGuard {
 public:
  // Reports the change when the calling thread may not make it now; the change goes on either
  // way (refusing it would leave the engine half changed).
  virtual void CheckChange(const char* what) const = 0;

 protected:
  ~IQelChangeGuard() = default;
};
