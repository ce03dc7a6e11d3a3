// One OpenGL 3.3 core context made through EGL, headless: Mesa's surfaceless platform first,
// then an EGL device, then the default display with a pbuffer.
#pragma once

#include <epoxy/egl.h>

#include <string>

namespace velmora::d3d8 {

class EglContext {
 public:
  EglContext() = default;
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // Makes the context, current on the calling thread; false with a message in error() when this
  // machine cannot. A context made with shareWith shares that context's GL objects.
  bool Create(const EglContext* shareWith = nullptr);
  bool MakeCurrent();
  void Release();
  bool IsCurrent() const;
  const std::string& error() const { return error_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
  std::string error_;
};

// The process-wide EGL display (initialised once, kept for the life of the process, since EGL
// initialisation is not counted and other devices may still use it).
EGLDisplay SharedEglDisplay(std::string* error);

}  // namespace velmora::d3d8
