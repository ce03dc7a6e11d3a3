// The device's GL side: the GL objects, the programs generated from the device's state and
// cached by it, and the GL state a draw or clear needs. It reads the Direct3D state and the
// shaders the device front end keeps; the front end has already checked every call against
// Direct3D's rules, and holds the lock with the context current around each call here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/DeviceState.h"
#include "d3d8/GlObjects.h"
#include "d3d8/Shader8.h"
#include "d3d8/ShaderGen.h"
#include "d3d8/UniformLayout.h"

namespace velmora::d3d8 {

class Surface8;

using VertexShaderMap = std::map<UINT, std::unique_ptr<VertexShader8>>;
using PixelShaderMap = std::map<UINT, std::unique_ptr<PixelShader8>>;

// A draw as the front end checked it.
struct DrawCall {
  D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
  UINT count = 0;  // vertices, or indices when indexed
  UINT start = 0;  // first vertex, or first index
  bool indexed = false;
  const std::vector<VertexElement>* elements = nullptr;
  // From user memory: the vertices (stream 0) and, when indexed, the indices.
  const void* upVertices = nullptr;
  UINT upStride = 0;
  UINT upVertexCount = 0;
  const void* upIndices = nullptr;
  D3DFORMAT upIndexFormat = D3DFMT_UNKNOWN;
};

class GlBackEnd {
 public:
  GlBackEnd(DeviceState& state, const VertexShaderMap& vertexShaders, const PixelShaderMap& pixelShaders,
            GlCounter* counter);
  GlBackEnd(const GlBackEnd&) = delete;
  GlBackEnd& operator=(const GlBackEnd&) = delete;

  // Makes the GL objects and sets the GL state that never changes; the context is current.
  void Create(float maxPointSize);
  // Lets every GL object go; the context is current.
  void Destroy();

  // False when the source does not compile; the log goes to stderr under `what`.
  bool Compiles(GLenum stage, const std::string& source, const char* what);
  // The programs made with a shader go with it.
  void ForgetVertexShader(UINT id);
  void ForgetPixelShader(UINT id);

  // Clears the viewport, or the rectangles within it, of the current targets.
  void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
  // False when no program can be made for the state.
  bool Draw(const DrawCall& call);

  // Binds a texture on the scratch unit, for uploads.
  void BindScratchTexture(GLenum bindTarget, GLuint texture);
  // Reads a rectangle of a colour surface as top-down BGRA rows of w * 4 bytes; alpha 255 when
  // `opaque` (what was drawn into the unused alpha of an X8 surface is not part of it).
  void ReadColour(GLuint texture, GLenum imageTarget, GLint level, const RECT& r, BYTE* bgra, bool opaque = false);
  // A fence after everything issued so far, which the GL then starts on.
  GlFence Fence();
  // As ReadColour, once the GL has passed `drawn`: the read then waits for nothing issued after.
  void ReadColourAfter(GlFence& drawn, GLuint texture, const RECT& r, BYTE* bgra, bool opaque);
  // Copies a rectangle between two colour surfaces that live in GL only.
  void CopyColour(Surface8* from, const RECT& sr, Surface8* to, POINT at);
  // Forgets framebuffer attachments of a GL object about to be deleted.
  void ForgetGlObject(GLuint texture, GLuint renderbuffer);

 private:
  struct Program {
    GlProgram program;
    GlShader vs, gs, fs;
    GLint loc[kUniformCount];  // by UniformId; -1 for what the program does not use
    // The serials of the state last sent to this program (see TakeStateChanges).
    std::uint64_t vsConstSerial = 0;
    std::uint64_t psConstSerial = 0;
    std::uint64_t uniformSerial = 0;
  };

  void ApplyFramebuffer();
  void ApplyRasterState();
  // Turns the state's change marks into the serials and flags below.
  void TakeStateChanges();
  Program* CurrentProgram(const std::vector<VertexElement>& elements, D3DPRIMITIVETYPE type, bool* fixedVertex);
  // Remembers the program a draw chose, for the next draws while nothing it depends on moves.
  Program* Chosen(Program* program, D3DPRIMITIVETYPE type, bool fixedVertex, const FragmentKey& key);
  FixedVertexKey MakeFixedVertexKey(const std::vector<VertexElement>& elements) const;
  FragmentKey MakeFragmentKey(bool programmableVertex) const;
  WrapKey MakeWrapKey(D3DPRIMITIVETYPE type, bool programmableVertex) const;
  void UploadUniforms(Program& p, bool fixedVertex);
  void ApplyTextures(const FragmentKey& key);
  void ApplyVertexInputs(const std::vector<VertexElement>& elements, GLuint upBuffer, UINT upStride);

  DeviceState& state_;
  const VertexShaderMap& vertexShaders_;
  const PixelShaderMap& pixelShaders_;
  GlCounter* counter_;
  float maxPointSize_ = 64.0f;
  bool hasAnisotropy_ = false;
  bool hasMirrorOnce_ = false;

  GlFramebuffer drawFbo_;
  GlFramebuffer readFbo_;
  GlVertexArray vao_;
  GlBuffer upVertexBuffer_;
  GlBuffer upIndexBuffer_;
  GlSampler samplers_[kMaxStages];
  std::map<std::vector<std::uint32_t>, std::unique_ptr<Program>> programs_;
  std::vector<std::uint32_t> programKey_;

  // What GL already holds, so that a draw sends only what changed: the software rasterizer
  // copies every state change into its frame, which is costly per draw.
  GLuint attachedColour_ = 0;
  GLenum attachedColourTarget_ = 0;
  GLint attachedColourLevel_ = 0;
  GLuint attachedDepth_ = 0;
  DWORD enabledAttribs_ = 0;
  GLuint currentProgram_ = 0;
  GLuint boundTexture_[2 * kMaxStages] = {};
  DWORD boundSamplers_ = 0;
  DWORD appliedSampler_[kMaxStages][10] = {};
  bool samplerApplied_[kMaxStages] = {};
  D3DVIEWPORT8 appliedViewport_{};
  bool viewportApplied_ = false;
  // From the state's change marks: serials that move on when a group the programs' uniforms
  // follow changed (each program keeps the ones it was sent), and flags for the GL state and
  // for choosing the program again.
  std::uint64_t uniformSerial_ = 1;
  std::uint64_t vsConstSerial_ = 1;
  std::uint64_t psConstSerial_ = 1;
  bool rasterDirty_ = true;
  bool programDirty_ = true;
  // The program the last draw used, kept while nothing it was chosen by changes.
  Program* lastProgram_ = nullptr;
  D3DPRIMITIVETYPE lastProgramType_ = D3DPT_POINTLIST;
  bool lastFixedVertex_ = true;
  FragmentKey lastFragmentKey_;
};

}  // namespace velmora::d3d8
