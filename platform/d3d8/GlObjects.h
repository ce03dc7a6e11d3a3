// Owning handles of OpenGL objects. Each live handle is counted on its device, so that tests can
// see that loss and reset cycles give back every object they made.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <utility>

namespace velmora::d3d8 {

// Drains GL's error flags; true when the GL ran out of memory since the last call.
inline bool GlOutOfMemory() {
  bool oom = false;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    if (e == GL_OUT_OF_MEMORY) oom = true;
  return oom;
}

struct GlCounter {
  std::atomic<int> live{0};
};

enum class GlKind { Texture, Buffer, Framebuffer, Renderbuffer, VertexArray, Sampler, Program, Shader };

template <GlKind K>
class GlName {
 public:
  GlName() = default;
  // Creates the object; the device's context must be current.
  explicit GlName(GlCounter* counter) : counter_(counter) {
    if constexpr (K == GlKind::Texture) glGenTextures(1, &id_);
    if constexpr (K == GlKind::Buffer) glGenBuffers(1, &id_);
    if constexpr (K == GlKind::Framebuffer) glGenFramebuffers(1, &id_);
    if constexpr (K == GlKind::Renderbuffer) glGenRenderbuffers(1, &id_);
    if constexpr (K == GlKind::VertexArray) glGenVertexArrays(1, &id_);
    if constexpr (K == GlKind::Sampler) glGenSamplers(1, &id_);
    if constexpr (K == GlKind::Program) id_ = glCreateProgram();
    if (id_ && counter_) ++counter_->live;
  }
  // Shaders need their stage when made.
  GlName(GlCounter* counter, GLenum shaderType) requires(K == GlKind::Shader) : counter_(counter) {
    id_ = glCreateShader(shaderType);
    if (id_ && counter_) ++counter_->live;
  }
  ~GlName() { reset(); }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;
  GlName(GlName&& o) noexcept : id_(std::exchange(o.id_, 0)), counter_(o.counter_) {}
  GlName& operator=(GlName&& o) noexcept {
    if (this != &o) {
      reset();
      id_ = std::exchange(o.id_, 0);
      counter_ = o.counter_;
    }
    return *this;
  }

  GLuint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

  void reset() {
    if (!id_) return;
    // Without a context (a thread that could not get it) the name is given up, not deleted.
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
      if (counter_) --counter_->live;
      id_ = 0;
      return;
    }
    if constexpr (K == GlKind::Texture) glDeleteTextures(1, &id_);
    if constexpr (K == GlKind::Buffer) glDeleteBuffers(1, &id_);
    if constexpr (K == GlKind::Framebuffer) glDeleteFramebuffers(1, &id_);
    if constexpr (K == GlKind::Renderbuffer) glDeleteRenderbuffers(1, &id_);
    if constexpr (K == GlKind::VertexArray) glDeleteVertexArrays(1, &id_);
    if constexpr (K == GlKind::Sampler) glDeleteSamplers(1, &id_);
    if constexpr (K == GlKind::Program) glDeleteProgram(id_);
    if constexpr (K == GlKind::Shader) glDeleteShader(id_);
    if (counter_) --counter_->live;
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
  GlCounter* counter_ = nullptr;
};

using GlTexture = GlName<GlKind::Texture>;
using GlBuffer = GlName<GlKind::Buffer>;
using GlFramebuffer = GlName<GlKind::Framebuffer>;
using GlRenderbuffer = GlName<GlKind::Renderbuffer>;
using GlVertexArray = GlName<GlKind::VertexArray>;
using GlSampler = GlName<GlKind::Sampler>;
using GlProgram = GlName<GlKind::Program>;
using GlShader = GlName<GlKind::Shader>;

// A fence after every command issued so far; counted with the names above.
class GlFence {
 public:
  GlFence() = default;
  // Sets the fence; the device's context must be current.
  explicit GlFence(GlCounter* counter) : sync_(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)), counter_(counter) {
    if (sync_ && counter_) ++counter_->live;
  }
  ~GlFence() { reset(); }
  GlFence(const GlFence&) = delete;
  GlFence& operator=(const GlFence&) = delete;
  GlFence(GlFence&& o) noexcept : sync_(std::exchange(o.sync_, nullptr)), counter_(o.counter_) {}
  GlFence& operator=(GlFence&& o) noexcept {
    if (this != &o) {
      reset();
      sync_ = std::exchange(o.sync_, nullptr);
      counter_ = o.counter_;
    }
    return *this;
  }

  GLsync get() const { return sync_; }
  explicit operator bool() const { return sync_ != nullptr; }

  void reset() {
    if (!sync_) return;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) glDeleteSync(sync_);
    if (counter_) --counter_->live;
    sync_ = nullptr;
  }

 private:
  GLsync sync_ = nullptr;
  GlCounter* counter_ = nullptr;
};

}  // namespace velmora::d3d8
