#include "d3d8/EglContext.h"

#include <malloc.h>

#include <cstring>
#include <mutex>

namespace velmora::d3d8 {
namespace {

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

EGLDisplay TryInitialize(EGLDisplay d) {
  if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
  return d;
}

EGLDisplay OpenDisplay() {
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d =
        TryInitialize(eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    if (d != EGL_NO_DISPLAY) return d;
  }
  if (HasExtension(clientExt, "EGL_EXT_platform_device") && HasExtension(clientExt, "EGL_EXT_device_enumeration")) {
    EGLDeviceEXT devices[8];
    EGLint count = 0;
    if (eglQueryDevicesEXT(8, devices, &count)) {
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay d = TryInitialize(eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        if (d != EGL_NO_DISPLAY) return d;
      }
    }
  }
  return TryInitialize(eglGetDisplay(EGL_DEFAULT_DISPLAY));
}

// The software rasterizer allocates a frame's bins and state records afresh and frees them at
// every flush (tens of kilobytes for each draw that changes a texture). With glibc's defaults
// the freed top of the heap goes back to the kernel at once and is faulted in again by the
// next frame, which costs more than the drawing. The heap keeps its top up to this much, and
// blocks below the largest the default would learn to take from the heap still come from it.
void KeepRasterizerHeap() {
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace

EGLDisplay SharedEglDisplay(std::string* error) {
  static std::once_flag once;
  static EGLDisplay display = EGL_NO_DISPLAY;
  std::call_once(once, [] {
    KeepRasterizerHeap();
    display = OpenDisplay();
  });
  if (display == EGL_NO_DISPLAY && error) *error = "no EGL display (surfaceless, device or default) could be opened";
  return display;
}

EglContext::~EglContext() {
  if (display_ == EGL_NO_DISPLAY) return;
  if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
}

bool EglContext::Create(const EglContext* shareWith) {
  display_ = SharedEglDisplay(&error_);
  if (display_ == EGL_NO_DISPLAY) return false;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "EGL cannot bind the OpenGL API";
    return false;
  }
  const char* ext = eglQueryString(display_, EGL_EXTENSIONS);
  const bool surfaceless = HasExtension(ext, "EGL_KHR_surfaceless_context");
  const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display_, configAttrs, &config, 1, &count) || count < 1) {
    if (!HasExtension(ext, "EGL_KHR_no_config_context")) {
      error_ = "EGL offers no configuration for OpenGL";
      return false;
    }
    config = EGL_NO_CONFIG_KHR;
  }
  const EGLint contextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  context_ = eglCreateContext(display_, config, shareWith ? shareWith->context_ : EGL_NO_CONTEXT, contextAttrs);
  if (context_ == EGL_NO_CONTEXT) {
    error_ = "EGL cannot make an OpenGL 3.3 core context";
    return false;
  }
  if (!surfaceless) {
    const EGLint pbufferAttrs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, pbufferAttrs);
    if (surface_ == EGL_NO_SURFACE) {
      error_ = "EGL cannot make a pbuffer";
      return false;
    }
  }
  if (!MakeCurrent()) {
    error_ = "EGL cannot make the OpenGL context current";
    return false;
  }
  return true;
}

bool EglContext::MakeCurrent() {
  if (context_ == EGL_NO_CONTEXT) return false;
  // The bound API is per thread; a thread that never touched EGL starts with OpenGL ES.
  eglBindAPI(EGL_OPENGL_API);
  if (eglGetCurrentContext() == context_) return true;
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void EglContext::Release() {
  eglBindAPI(EGL_OPENGL_API);
  if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglContext::IsCurrent() const {
  return context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_;
}

}  // namespace velmora::d3d8
