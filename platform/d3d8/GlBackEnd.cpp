/*
 * Turns the device's Direct3D 8 state into OpenGL calls for each draw, clear and surface copy.
 * Draw applies the framebuffer, collects dirty state from DeviceState, then picks or builds a GL
 * program from a key made of the vertex, fragment and wrap state. It uploads uniforms only when a
 * serial shows a change, applies raster and sampler state, binds vertex streams and issues the GL
 * draw. Programs are cached by key, and a key whose build failed is cached as null so it is not
 * rebuilt. Many caches of applied GL state (attachments, bound textures, samplers, viewport,
 * enabled attributes) let repeated draws skip redundant GL calls. Create must run before any of
 * this, and Destroy releases the GL objects.
 */
#include "d3d8/GlBackEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "d3d8/Buffer8.h"
#include "d3d8/Surface8.h"
#include "d3d8/Texture8.h"

namespace velmora::d3d8 {
namespace {

// Render states store floats as their raw 32-bit pattern in a DWORD; memcpy reinterprets the bits
// without a numeric conversion.
float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// D3DCOLOR is packed ARGB with alpha in the top byte; the output is RGBA in 0..1. For example,
// 0x80FF0000 gives 1, 0, 0, 128/255.
void ColourToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Any type not listed, which in Direct3D 8 leaves only D3DPT_TRIANGLEFAN, becomes a fan.
GLenum GlMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
  }
}

// The two-factor modes BOTHSRCALPHA and BOTHINVSRCALPHA fall to GL_ONE here; ApplyRasterState sets
// both factors itself for those.
GLenum GlBlend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum GlBlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// D3DCMP values 1..8 follow the same order as GL's contiguous compare enums, so D3DCMP_LESS (2)
// maps to GL_NEVER + 1, which is GL_LESS. Values outside 1..8 become GL_ALWAYS.
GLenum GlCompare(DWORD f) { return (f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS) ? GL_NEVER + (f - 1) : GL_ALWAYS; }

// Direct3D's saturating INCRSAT and DECRSAT clamp like GL_INCR and GL_DECR, while its plain INCR
// and DECR wrap.
GLenum GlStencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// mirrorOnce says whether GL has mirror-clamp-to-edge. Without it, MIRRORONCE degrades to ordinary
// mirrored repeat.
GLint GlAddress(DWORD a, bool mirrorOnce) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// Only on failure is the info log fetched into the caller's string, cut to 4095 characters with a
// terminating zero; a null log skips it.
bool Compile(GlShader& shader, const std::string& source, std::string* log) {
  const char* text = source.c_str();
  glShaderSource(shader.get(), 1, &text, nullptr);
  glCompileShader(shader.get());
  GLint ok = 0;
  glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
  if (!ok && log) {
    char buffer[4096] = {};
    glGetShaderInfoLog(shader.get(), sizeof(buffer) - 1, nullptr, buffer);
    *log = buffer;
  }
  return ok != 0;
}

// Inverse of a 3x3 (row-major) matrix; zero when singular.
void Inverse3(const float m[9], float out[9]) {
  // Cofactor expansion along the first row: A, B and C are the cofactors of a, b and c, and the
  // remaining entries are the adjugate, each scaled by 1/det.
  const float a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A determinant this close to zero is treated as singular, giving the all-zero result instead of
  // dividing by it.
  if (std::fabs(det) < 1e-20f) {
    std::memset(out, 0, 9 * sizeof(float));
    return;
  }
  const float k = 1.0f / det;
  out[0] = A * k;
  out[1] = -(b * i - c * h) * k;
  out[2] = (b * f - c * e) * k;
  out[3] = B * k;
  out[4] = (a * i - c * g) * k;
  out[5] = -(a * f - c * d) * k;
  out[6] = C * k;
  out[7] = -(a * h - b * g) * k;
  out[8] = (a * e - b * d) * k;
}

// RGBA pixels into BGRA in place, alpha 255 when `opaque`. Eight pixels a step, which the
// compiler turns into vector code: a frame is a million bytes.
void RgbaToBgra(BYTE* pixels, std::size_t count, bool opaque) {
  // Or-ing in 0xFF000000 forces alpha to 255; zero leaves the source alpha as it was.
  const std::uint32_t alpha = opaque ? 0xFF000000u : 0u;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels a step straight in registers; left to itself the compiler goes through the stack.
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  // keep holds the A and G bytes in place, and low isolates one byte. Per pixel: bytes R=11, G=22,
  // B=33, A=44 form the word 0x44332211, which becomes 0x44002200 | 0x33 | 0x110000 = 0x44112233,
  // that is bytes 33 22 11 44 in BGRA order.
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i opaqueAlpha = _mm_set1_epi32(static_cast<int>(alpha));
  // Whole groups of four pixels only; the scalar loop below finishes the remaining zero to three
  // pixels, or every pixel when SSE2 is absent.
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(pixels + i * 4);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i ag = _mm_or_si128(_mm_and_si128(v, keep), opaqueAlpha);
    const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 16), low);
    const __m128i r = _mm_slli_epi32(_mm_and_si128(v, low), 16);
    _mm_storeu_si128(at, _mm_or_si128(ag, _mm_or_si128(b, r)));
  }
#endif
  // Little-endian words: R is the low byte, B the third.
  for (; i < count; ++i) {
    // memcpy avoids unaligned and aliasing-unsafe word access on the byte buffer; the same swap as
    // the vector path, one pixel at a time.
    std::uint32_t px;
    std::memcpy(&px, pixels + i * 4, 4);
    px = (px & 0xFF00FF00u) | ((px >> 16) & 0xFFu) | ((px & 0xFFu) << 16) | alpha;
    std::memcpy(pixels + i * 4, &px, 4);
  }
}

// Row-major product a*b. With Direct3D's row vectors, Multiply(world, view) applies world first,
// then view.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

}  // namespace

// Holds references to the device state and shader maps, so all three must outlive the back end.
// The counter is handed to every GL object it creates.
GlBackEnd::GlBackEnd(DeviceState& state, const VertexShaderMap& vertexShaders, const PixelShaderMap& pixelShaders,
                     GlCounter* counter)
    : state_(state), vertexShaders_(vertexShaders), pixelShaders_(pixelShaders), counter_(counter) {}

// Needs a current GL context: it queries extensions and creates the framebuffers, vertex array,
// upload buffers and samplers used by every later call. maxPointSize later caps
// D3DRS_POINTSIZE_MAX.
void GlBackEnd::Create(float maxPointSize) {
  maxPointSize_ = maxPointSize;
  hasAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
  // Mirror-clamp-to-edge is core from GL 4.4, and before that only through the ARB extension.
  hasMirrorOnce_ = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  drawFbo_ = GlFramebuffer(counter_);
  readFbo_ = GlFramebuffer(counter_);
  vao_ = GlVertexArray(counter_);
  upVertexBuffer_ = GlBuffer(counter_);
  upIndexBuffer_ = GlBuffer(counter_);
  for (auto& s : samplers_) s = GlSampler(counter_);
  // The draw framebuffer stays bound as the default target; other functions that switch the read
  // binding rebind drawFbo_ when they finish.
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_.get());
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glBindVertexArray(vao_.get());
  glEnable(GL_PROGRAM_POINT_SIZE);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex, as on Direct3D
  // Sprite coordinates start at the top of the point, as rows do.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  // Rows are packed with no padding in both directions, which matches pitches computed as width
  // times bytes per pixel.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// lastProgram_ points into programs_, so it is cleared before the map frees the programs it points
// at.
void GlBackEnd::Destroy() {
  lastProgram_ = nullptr;
  programs_.clear();
  for (auto& s : samplers_) s.reset();
  drawFbo_.reset();
  readFbo_.reset();
  vao_.reset();
  upVertexBuffer_.reset();
  upIndexBuffer_.reset();
}

// Test-compiles into a temporary shader that is discarded; only the result and a message on stderr
// remain.
bool GlBackEnd::Compiles(GLenum stage, const std::string& source, const char* what) {
  GlShader check(counter_, stage);
  std::string log;
  if (Compile(check, source, &log)) return true;
  std::fprintf(stderr, "velmora_d3d8: %s does not compile:\n%s\n", what, log.c_str());
  return false;
}

// Programmable-vertex keys begin with 1 followed by the shader id, so those keys are erased.
// Clearing currentProgram_ and lastProgram_ forces the next draw to look up or rebuild and re-bind
// its program.
void GlBackEnd::ForgetVertexShader(UINT id) {
  for (auto p = programs_.begin(); p != programs_.end();)
    p = (p->first.size() > 1 && p->first[0] == 1 && p->first[1] == id) ? programs_.erase(p) : std::next(p);
  currentProgram_ = 0;
  lastProgram_ = nullptr;
}

// Removes every cached program whose key ends in this id, then forgets the current program as
// ForgetVertexShader does.
void GlBackEnd::ForgetPixelShader(UINT id) {
  for (auto p = programs_.begin(); p != programs_.end();)
    p = (!p->first.empty() && p->first.back() == id) ? programs_.erase(p) : std::next(p);
  currentProgram_ = 0;
  lastProgram_ = nullptr;
}

// Uses unit 31 for one-off bindings such as copy targets. It is not recorded in boundTexture_, and
// unit 31 is left as the active unit afterwards.
void GlBackEnd::BindScratchTexture(GLenum target, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + 31);
  glBindTexture(target, texture);
}

// The texture level is attached to the read framebuffer, and the rectangle r (right and bottom
// exclusive) is read into bgra. The buffer needs room for width times height times 4 bytes.
void GlBackEnd::ReadColour(GLuint texture, GLenum imageTarget, GLint level, const RECT& r, BYTE* bgra, bool opaque) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_.get());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, texture, level);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Read in the order the textures are stored in, a plain copy, then turned into BGRA here in one
  // pass: the GL's own conversion goes a pixel at a time.
  const auto w = static_cast<GLsizei>(r.right - r.left), h = static_cast<GLsizei>(r.bottom - r.top);
  // The y origin is passed straight through as r.top, in the same row order the textures are
  // uploaded in.
  glReadPixels(r.left, r.top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bgra);
  RgbaToBgra(bgra, static_cast<std::size_t>(w) * static_cast<std::size_t>(h), opaque);
  // Detached again, so that a deleted texture is not kept alive by the read framebuffer.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_.get());
}

// The sync object is created before the flush so that the flush submits the fence along with
// earlier commands.
GlFence GlBackEnd::Fence() {
  GlFence fence(counter_);
  glFlush();
  return fence;
}

// drawn is consumed: after the wait it is reset, so a second call with the same fence reads
// without waiting.
void GlBackEnd::ReadColourAfter(GlFence& drawn, GLuint texture, const RECT& r, BYTE* bgra, bool opaque) {
  if (drawn) {
    // Long past any frame; should it pass, the read itself still waits for what it needs.
    constexpr GLuint64 kWaitNs = 2'000'000'000;
    // The wait result is not checked. On timeout the read still goes ahead, and glReadPixels
    // itself waits for the commands it depends on.
    glClientWaitSync(drawn.get(), GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNs);
    drawn.reset();
  }
  ReadColour(texture, GL_TEXTURE_2D, 0, r, bgra, opaque);
}

// The GL-side copy of the rectangle sr from src into dst at offset at; both surfaces keep their
// own level and image target, so cube faces work on either side.
void GlBackEnd::CopyColour(Surface8* src, const RECT& sr, Surface8* dst, POINT at) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_.get());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, src->glImageTarget(), src->glTexture(),
                         src->glLevel());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  BindScratchTexture(dst->glBindTarget(), dst->glTexture());
  glCopyTexSubImage2D(dst->glImageTarget(), dst->glLevel(), at.x, at.y, sr.left, sr.top, sr.right - sr.left,
                      sr.bottom - sr.top);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_.get());
}

// Called before a texture or renderbuffer name is deleted. It returns early before Create, when
// drawFbo_ does not exist yet. Cached bindings of that name are zeroed, so a later object reusing
// the name is re-bound, and any attachment to it is dropped.
void GlBackEnd::ForgetGlObject(GLuint texture, GLuint renderbuffer) {
  if (!drawFbo_) return;
  for (auto& t : boundTexture_)
    if (t == texture) t = 0;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_.get());
  if (texture && texture == attachedColour_) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    attachedColour_ = 0;
  }
  if (renderbuffer && renderbuffer == attachedDepth_) {
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    attachedDepth_ = 0;
  }
}

// ---- program generation

FixedVertexKey GlBackEnd::MakeFixedVertexKey(const std::vector<VertexElement>& elements) const {
  // An odd vertexShader value is a programmable handle, and an even value is an FVF code. Only an
  // FVF with pretransformed XYZRHW positions sets rhw.
  FixedVertexKey k;
  k.rhw = !(state_.vertexShader & 1) && (state_.vertexShader & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  for (const auto& e : elements) {
    if (e.reg == D3DVSDE_NORMAL) k.normal = true;
    if (e.reg == D3DVSDE_PSIZE) k.psize = true;
    if (e.reg == D3DVSDE_DIFFUSE) k.diffuse = true;
    if (e.reg == D3DVSDE_SPECULAR) k.specular = true;
    if (e.reg >= D3DVSDE_TEXCOORD0 && e.reg <= D3DVSDE_TEXCOORD7) {
      const DWORD i = e.reg - D3DVSDE_TEXCOORD0;
      k.texCount = std::max(k.texCount, i + 1);
      // The float types FLOAT1..FLOAT4 give 1..4 components (type + 1); every other type is
      // treated as four components.
      k.texSize[i] = e.type <= D3DVSDT_FLOAT4 ? e.type + 1 : 4;
    }
  }
  // Pretransformed vertices are never lit, whatever D3DRS_LIGHTING says.
  k.lighting = state_.rs[D3DRS_LIGHTING] && !k.rhw;
  if (k.lighting) {
    k.normalize = state_.rs[D3DRS_NORMALIZENORMALS] != 0;
    k.localViewer = state_.rs[D3DRS_LOCALVIEWER] != 0;
    k.specularEnable = state_.rs[D3DRS_SPECULARENABLE] != 0;
    k.colorVertex = state_.rs[D3DRS_COLORVERTEX] != 0;
    k.diffuseSource = state_.rs[D3DRS_DIFFUSEMATERIALSOURCE];
    k.ambientSource = state_.rs[D3DRS_AMBIENTMATERIALSOURCE];
    k.specularSource = state_.rs[D3DRS_SPECULARMATERIALSOURCE];
    k.emissiveSource = state_.rs[D3DRS_EMISSIVEMATERIALSOURCE];
    int slot = 0;
    // Light types are taken in map order from the enabled lights, up to kMaxLights; UploadUniforms
    // walks the lights the same way, so slots line up.
    for (const auto& [index, l] : state_.lights) {
      if (!l.enabled) continue;
      if (slot >= kMaxLights) break;
      k.lightType[slot++] = l.light.Type;
    }
  }
  for (int s = 0; s < kMaxStages; ++s) {
    k.texCoordIndex[s] = state_.tss[s][D3DTSS_TEXCOORDINDEX];
    k.texTransform[s] = state_.tss[s][D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
    // Reflection vectors depend on where the eye is, lit or not.
    if ((k.texCoordIndex[s] & 0xFFFF0000) == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR && !k.rhw)
      k.localViewer = state_.rs[D3DRS_LOCALVIEWER] != 0;
  }
  k.pointScale = state_.rs[D3DRS_POINTSCALEENABLE] != 0;
  // Vertex fog is keyed only when pixel (table) fog is off. A vertex mode above LINEAR becomes 0,
  // and with mode NONE the fog factor comes from the specular alpha, if the vertex has a specular
  // colour.
  if (state_.rs[D3DRS_FOGENABLE] && state_.rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE) {
    k.fogVertexMode = state_.rs[D3DRS_FOGVERTEXMODE] <= D3DFOG_LINEAR ? state_.rs[D3DRS_FOGVERTEXMODE] : 0;
    k.rangeFog = state_.rs[D3DRS_RANGEFOGENABLE] != 0;
    k.fogFromSpecular = k.fogVertexMode == D3DFOG_NONE && k.specular;
  }
  return k;
}

FragmentKey GlBackEnd::MakeFragmentKey(bool programmableVertex) const {
  FragmentKey k;
  k.pixelShader = state_.pixelShader;
  // With a pixel shader all four stages are examined for texture types and coordinate sets, but
  // the stage ops are not keyed. Without one, stages run until the first disabled colour op, and
  // stageCount records how many.
  const DWORD stages = state_.pixelShader ? 4 : kMaxStages;
  for (DWORD s = 0; s < stages; ++s) {
    const DWORD* t = state_.tss[s];
    if (!state_.pixelShader && t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    StageKey& st = k.stages[s];
    if (!state_.pixelShader) {
      st.colorOp = t[D3DTSS_COLOROP];
      st.colorArg0 = t[D3DTSS_COLORARG0];
      st.colorArg1 = t[D3DTSS_COLORARG1];
      st.colorArg2 = t[D3DTSS_COLORARG2];
      st.alphaOp = t[D3DTSS_ALPHAOP];
      st.alphaArg0 = t[D3DTSS_ALPHAARG0];
      st.alphaArg1 = t[D3DTSS_ALPHAARG1];
      st.alphaArg2 = t[D3DTSS_ALPHAARG2];
      // Only TEMP is kept as a distinct result; any other destination is treated as CURRENT.
      st.resultArg = t[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
      k.stageCount = s + 1;
    }
    if (state_.textures[s]) {
      auto* tex = dynamic_cast<TextureBase*>(state_.textures[s]);
      // 2 for a cube map and 1 for any other bound texture, including one that does not cast to
      // TextureBase; 0 stays for no texture.
      st.texType = tex && tex->glBindTarget() == GL_TEXTURE_CUBE_MAP ? 2 : 1;
    }
    // A programmable vertex stage writes oTn; a stage samples the set its index names. The
    // fixed-function stage already wrote each stage's own coordinates.
    st.coordSet = programmableVertex || state_.pixelShader ? (state_.pixelShader ? s : (t[D3DTSS_TEXCOORDINDEX] & 7)) : s;
    const DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
    // Projection divides by the component named by the count in the low byte, and only when the
    // PROJECTED flag is set; otherwise it is 0.
    st.projectCount = (ttff & D3DTTFF_PROJECTED) ? (ttff & 0xFF) : 0;
  }
  k.specularAdd = state_.rs[D3DRS_SPECULARENABLE] != 0 && !state_.pixelShader;
  // 0 means no alpha test; otherwise the key holds the D3DCMP function.
  k.alphaFunc = state_.rs[D3DRS_ALPHATESTENABLE] ? state_.rs[D3DRS_ALPHAFUNC] : 0;
  k.pointSprite = state_.rs[D3DRS_POINTSPRITEENABLE] != 0;
  k.flat = state_.rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k.fog = state_.rs[D3DRS_FOGENABLE] != 0;
  // Table fog modes above LINEAR, and fog being off, both key as 0.
  k.fogMode = k.fog && state_.rs[D3DRS_FOGTABLEMODE] <= D3DFOG_LINEAR ? state_.rs[D3DRS_FOGTABLEMODE] : 0;
  return k;
}

WrapKey GlBackEnd::MakeWrapKey(D3DPRIMITIVETYPE type, bool programmableVertex) const {
  WrapKey k;
  // Points never wrap, so their key stays empty and no geometry stage is built for them.
  if (type == D3DPT_POINTLIST) return k;
  bool any = false;
  for (int s = 0; s < kMaxStages; ++s) {
    // The fixed-function stage writes slot s from the set its index names; a vertex shader's
    // oTn is set n.
    const DWORD set = programmableVertex ? static_cast<DWORD>(s) : (state_.tss[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    if (set >= 8) continue;
    // Only the four U, V, W and fourth-coordinate wrap bits are kept.
    k.wrap[s] = state_.rs[D3DRS_WRAP0 + set] & 0xF;
    any = any || k.wrap[s] != 0;
  }
  // primitive 2 for lines and 3 for triangles selects the wrapping geometry shader; it stays 0
  // when no stage wraps.
  if (any) k.primitive = (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) ? 2 : 3;
  return k;
}

GlBackEnd::Program* GlBackEnd::CurrentProgram(const std::vector<VertexElement>& elements, D3DPRIMITIVETYPE type,
                                              bool* fixedVertex) {
  // Fast path: no program-relevant state changed since Chosen, and the primitive type is the same.
  // Textures are still applied because sampler state lives outside the program key.
  if (!programDirty_ && lastProgram_ && lastProgramType_ == type) {
    *fixedVertex = lastFixedVertex_;
    ApplyTextures(lastFragmentKey_);
    return lastProgram_;
  }
  lastProgram_ = nullptr;
  const VertexShader8* vs = nullptr;
  // The handle's low bit marks a programmable shader, and the map is keyed by the handle shifted
  // right by one. An unknown handle fails the draw.
  if (state_.vertexShader & 1) {
    auto it = vertexShaders_.find(state_.vertexShader >> 1);
    if (it == vertexShaders_.end()) return nullptr;
    vs = it->second.get();
    if (vs->body.empty()) vs = nullptr;  // a declaration with fixed-function processing
  }
  *fixedVertex = vs == nullptr;
  FragmentKey fk = MakeFragmentKey(vs != nullptr);
  // Smooth lines are drawn as narrow quads: the rasterizer's own smooth lines take its slow path.
  fk.smoothLine = state_.rs[D3DRS_EDGEANTIALIAS] && (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP);
  // The key is built in a buffer kept between draws, and copied only for a new program.
  std::vector<std::uint32_t>& key = programKey_;
  key.clear();
  FixedVertexKey vk;
  if (vs) {
    key.push_back(1);
    key.push_back(vs->id);
  } else {
    key.push_back(0);
    vk = MakeFixedVertexKey(elements);
    AppendKey(key, vk);
  }
  AppendKey(key, fk);
  const WrapKey wk = MakeWrapKey(type, vs != nullptr);
  AppendKey(key, wk);
  auto found = programs_.find(key);
  if (found != programs_.end()) {
    // A null entry remembers a failed compile or link, so the same state fails at once instead of
    // recompiling each draw.
    if (!found->second) return nullptr;  // this state's program failed before; not tried again
    ApplyTextures(fk);
    return Chosen(found->second.get(), type, *fixedVertex, fk);
  }

  const PixelShader8* ps = nullptr;
  if (state_.pixelShader) {
    auto it = pixelShaders_.find(state_.pixelShader);
    // An unknown pixel shader handle fails the draw without caching anything, so it is looked up
    // again next time.
    if (it == pixelShaders_.end()) return nullptr;
    ps = it->second.get();
  }
  auto p = std::make_unique<Program>();
  p->vs = GlShader(counter_, GL_VERTEX_SHADER);
  p->fs = GlShader(counter_, GL_FRAGMENT_SHADER);
  std::string log;
  // The vertex stage writes only what the pixel stage reads.
  VaryingMask reads;
  // The fragment shader is generated first because its list of read varyings limits what the
  // vertex and geometry stages emit.
  const std::string fsText = BuildFragmentShader(fk, ps ? &ps->body : nullptr, &reads);
  const std::string vsText =
      vs ? BuildProgrammableVertexShader(vs->body, fk.flat, reads) : BuildFixedVertexShader(vk, fk.flat, reads);
  if (!Compile(p->vs, vsText, &log)) {
    std::fprintf(stderr, "velmora_d3d8: vertex program does not compile:\n%s\n", log.c_str());
    programs_.emplace(std::move(key), nullptr);
    return nullptr;
  }
  if (!Compile(p->fs, fsText, &log)) {
    std::fprintf(stderr, "velmora_d3d8: pixel program does not compile:\n%s\n", log.c_str());
    programs_.emplace(std::move(key), nullptr);
    return nullptr;
  }
  // A geometry stage is added for texture wrapping or smooth lines. For smooth lines the
  // smooth-line shader is chosen even when wrapping is also keyed.
  const bool geometry = wk.primitive || fk.smoothLine;
  if (geometry) {
    p->gs = GlShader(counter_, GL_GEOMETRY_SHADER);
    const std::string gsText = fk.smoothLine ? BuildSmoothLineGeometryShader(wk, fk.flat, reads)
                                             : BuildWrapGeometryShader(wk, fk.flat, reads);
    if (!Compile(p->gs, gsText, &log)) {
      std::fprintf(stderr, "velmora_d3d8: wrapping stage does not compile:\n%s\n", log.c_str());
      programs_.emplace(std::move(key), nullptr);
      return nullptr;
    }
  }
  p->program = GlProgram(counter_);
  const GLuint prog = p->program.get();
  glAttachShader(prog, p->vs.get());
  if (geometry) glAttachShader(prog, p->gs.get());
  glAttachShader(prog, p->fs.get());
  glLinkProgram(prog);
  GLint linked = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &linked);
  if (!linked) {
    char buffer[4096] = {};
    glGetProgramInfoLog(prog, sizeof(buffer) - 1, nullptr, buffer);
    std::fprintf(stderr, "velmora_d3d8: program does not link:\n%s\n", buffer);
    programs_.emplace(std::move(key), nullptr);
    return nullptr;
  }
  auto loc = [prog](const char* name) { return glGetUniformLocation(prog, name); };
  // A location of -1 marks a uniform the program does not use; later uploads check it, or GL
  // ignores -1.
  for (int u = 0; u < kUniformCount; ++u) p->loc[u] = loc(kUniformLayout[u].name);
  // The program is made current here to set sampler units, and currentProgram_ records it so Draw
  // does not bind it again.
  glUseProgram(prog);
  currentProgram_ = prog;
  // Each stage has a 2D sampler on unit s and a cube sampler on unit kMaxStages + s, matching the
  // units ApplyTextures binds.
  for (int s = 0; s < kMaxStages; ++s) {
    GLint l = loc(SamplerName(s, false).c_str());
    if (l >= 0) glUniform1i(l, s);
    l = loc(SamplerName(s, true).c_str());
    if (l >= 0) glUniform1i(l, kMaxStages + s);
  }
  // The raw pointer stays valid after the move, because the map owns the same heap object.
  Program* raw = p.get();
  programs_.emplace(std::move(key), std::move(p));
  ApplyTextures(fk);
  return Chosen(raw, type, *fixedVertex, fk);
}

// Records everything the fast path in CurrentProgram reuses, and clears programDirty_ until
// TakeStateChanges sees a relevant change.
GlBackEnd::Program* GlBackEnd::Chosen(Program* program, D3DPRIMITIVETYPE type, bool fixedVertex, const FragmentKey& key) {
  lastProgram_ = program;
  lastProgramType_ = type;
  lastFixedVertex_ = fixedVertex;
  lastFragmentKey_ = key;
  programDirty_ = false;
  return program;
}

// Consumes the state's dirty bits once per draw. Serials are bumped instead of uploading directly,
// so each cached program notices on its next use that its uniforms are stale, however many draws
// ago they changed.
void GlBackEnd::TakeStateChanges() {
  const std::uint32_t changed = state_.TakeDirty();
  if (!changed) return;
  if (changed & (kRenderStates | kViewportState | kTransforms | kMaterialState | kLightStates)) ++uniformSerial_;
  if (changed & kVertexConstantStates) ++vsConstSerial_;
  if (changed & kPixelConstantStates) ++psConstSerial_;
  if (changed & (kRenderStates | kTargetBindings)) rasterDirty_ = true;
  if (changed & (kRenderStates | kStageStates | kTextureBindings | kLightStates | kVertexShaderState |
                 kPixelShaderState))
    programDirty_ = true;
}

// Each program keeps the serials it last uploaded. Constants go up only when the program uses them
// and the device serial moved on, and the rest only when uniformSerial_ changed.
void GlBackEnd::UploadUniforms(Program& p, bool fixedVertex) {
  if (p.loc[kUVertexConstants] >= 0 && p.vsConstSerial != vsConstSerial_) {
    glUniform4fv(p.loc[kUVertexConstants], kVertexConstants, &state_.vsConst[0][0]);
    p.vsConstSerial = vsConstSerial_;
  }
  if (p.loc[kUPixelConstants] >= 0 && p.psConstSerial != psConstSerial_) {
    glUniform4fv(p.loc[kUPixelConstants], kPixelConstants, &state_.psConst[0][0]);
    p.psConstSerial = psConstSerial_;
  }
  if (p.uniformSerial == uniformSerial_) return;
  p.uniformSerial = uniformSerial_;
  glUniform2f(p.loc[kUPixelAdjust], 1.0f / static_cast<float>(state_.viewport.Width), 1.0f / static_cast<float>(state_.viewport.Height));
  // The maximum point size is capped by the GL limit, and the minimum is at least 1 and no more
  // than the maximum. With MIN 0.5, MAX 64 and a device limit of 63, the range is 1 to 63.
  const float maxPoint = std::min(AsFloat(state_.rs[D3DRS_POINTSIZE_MAX]), maxPointSize_);
  const float minPoint = std::min(std::max(AsFloat(state_.rs[D3DRS_POINTSIZE_MIN]), 1.0f), maxPoint);
  glUniform1f(p.loc[kUPointSize], AsFloat(state_.rs[D3DRS_POINTSIZE]));
  glUniform2f(p.loc[kUPointRange], minPoint, maxPoint);
  float colour[4];
  ColourToFloats(state_.rs[D3DRS_TEXTUREFACTOR], colour);
  glUniform4fv(p.loc[kUTFactor], 1, colour);
  // The alpha reference stays in 0..255 rather than 0..1; only its low byte counts.
  glUniform1f(p.loc[kUAlphaRef], static_cast<float>(state_.rs[D3DRS_ALPHAREF] & 0xFF));
  ColourToFloats(state_.rs[D3DRS_FOGCOLOR], colour);
  glUniform4fv(p.loc[kUFogColor], 1, colour);
  glUniform3f(p.loc[kUFogParams], AsFloat(state_.rs[D3DRS_FOGSTART]), AsFloat(state_.rs[D3DRS_FOGEND]), AsFloat(state_.rs[D3DRS_FOGDENSITY]));
  // Programmable vertex shaders take transforms from their constants, so the matrices, material
  // and lights are skipped for them.
  if (!fixedVertex) return;

  auto matrix = [this](DWORD state) { return state_.Transform(state); };
  const D3DMATRIX world = matrix(D3DTS_WORLD), view = matrix(D3DTS_VIEW), proj = matrix(D3DTS_PROJECTION);
  // Direct3D's row-major matrices on row vectors are GL's column-major matrices on columns.
  glUniformMatrix4fv(p.loc[kUWorld], 1, GL_FALSE, &world.m[0][0]);
  glUniformMatrix4fv(p.loc[kUView], 1, GL_FALSE, &view.m[0][0]);
  glUniformMatrix4fv(p.loc[kUProj], 1, GL_FALSE, &proj.m[0][0]);
  glUniform4f(p.loc[kUViewport], static_cast<float>(state_.viewport.X), static_cast<float>(state_.viewport.Y),
              static_cast<float>(state_.viewport.Width), static_cast<float>(state_.viewport.Height));
  if (p.loc[kUNormalMat] >= 0) {
    const D3DMATRIX wv = Multiply(world, view);
    // The upper 3x3 of world*view, inverted, transforms normals. It is row-major, so unlike the
    // 4x4 matrices it is passed with the transpose flag set. A singular matrix gives zero normals.
    const float m3[9] = {wv._11, wv._12, wv._13, wv._21, wv._22, wv._23, wv._31, wv._32, wv._33};
    float inv[9];
    Inverse3(m3, inv);
    glUniformMatrix3fv(p.loc[kUNormalMat], 1, GL_TRUE, inv);
  }
  if (p.loc[kUTexMat] >= 0) {
    // All texture matrices go up together as one array of kMaxStages matrices, whichever stages
    // use them.
    float mats[kMaxStages][16];
    for (int s = 0; s < kMaxStages; ++s) {
      const D3DMATRIX t = matrix(D3DTS_TEXTURE0 + s);
      std::memcpy(mats[s], &t.m[0][0], sizeof(mats[s]));
    }
    glUniformMatrix4fv(p.loc[kUTexMat], kMaxStages, GL_FALSE, &mats[0][0]);
  }
  if (p.loc[kUPointScale] >= 0)
    glUniform4f(p.loc[kUPointScale], AsFloat(state_.rs[D3DRS_POINTSCALE_A]), AsFloat(state_.rs[D3DRS_POINTSCALE_B]),
                AsFloat(state_.rs[D3DRS_POINTSCALE_C]), static_cast<float>(state_.viewport.Height));
  // With neither material diffuse nor ambient used, the program does no lighting, and the material
  // and light uploads are skipped.
  if (p.loc[kUMatDiffuse] < 0 && p.loc[kUAmbient] < 0) return;
  glUniform4fv(p.loc[kUMatDiffuse], 1, &state_.material.Diffuse.r);
  glUniform4fv(p.loc[kUMatAmbient], 1, &state_.material.Ambient.r);
  glUniform4fv(p.loc[kUMatSpecular], 1, &state_.material.Specular.r);
  glUniform4fv(p.loc[kUMatEmissive], 1, &state_.material.Emissive.r);
  glUniform1f(p.loc[kUMatPower], state_.material.Power);
  ColourToFloats(state_.rs[D3DRS_AMBIENT], colour);
  glUniform4fv(p.loc[kUAmbient], 1, colour);
  // Slots past the enabled lights stay zero, so any unused array entries the shader reads are
  // black.
  float dif[kMaxLights][4] = {}, spe[kMaxLights][4] = {}, amb[kMaxLights][4] = {}, att[kMaxLights][4] = {};
  float pos[kMaxLights][3] = {}, dir[kMaxLights][3] = {}, spot[kMaxLights][3] = {};
  int slot = 0;
  for (const auto& [index, l] : state_.lights) {
    if (!l.enabled) continue;
    if (slot >= kMaxLights) break;
    const D3DLIGHT8& L = l.light;
    std::memcpy(dif[slot], &L.Diffuse.r, 16);
    std::memcpy(spe[slot], &L.Specular.r, 16);
    std::memcpy(amb[slot], &L.Ambient.r, 16);
    // Lights are given in world space; lighting runs in camera space.
    const float px = L.Position.x, py = L.Position.y, pz = L.Position.z;
    // Positions are points, so the view translation row m[3] is added; directions below skip it
    // and are then normalised, and a zero direction stays zero.
    for (int c = 0; c < 3; ++c) pos[slot][c] = px * view.m[0][c] + py * view.m[1][c] + pz * view.m[2][c] + view.m[3][c];
    float d[3];
    for (int c = 0; c < 3; ++c)
      d[c] = L.Direction.x * view.m[0][c] + L.Direction.y * view.m[1][c] + L.Direction.z * view.m[2][c];
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int c = 0; c < 3; ++c) dir[slot][c] = len > 0 ? d[c] / len : 0.0f;
    att[slot][0] = L.Attenuation0;
    att[slot][1] = L.Attenuation1;
    att[slot][2] = L.Attenuation2;
    // A range of 0 or less is taken as unlimited, given as 1e30.
    att[slot][3] = L.Range > 0 ? L.Range : 1e30f;
    // Theta and Phi are full cone angles, so the cosines of the half angles are passed for
    // comparison with the angle from the spot axis.
    spot[slot][0] = std::cos(L.Theta * 0.5f);
    spot[slot][1] = std::cos(L.Phi * 0.5f);
    spot[slot][2] = L.Falloff;
    ++slot;
  }
  glUniform4fv(p.loc[kULightDiffuse], kMaxLights, &dif[0][0]);
  glUniform4fv(p.loc[kULightSpecular], kMaxLights, &spe[0][0]);
  glUniform4fv(p.loc[kULightAmbient], kMaxLights, &amb[0][0]);
  glUniform4fv(p.loc[kULightAtt], kMaxLights, &att[0][0]);
  glUniform3fv(p.loc[kULightPos], kMaxLights, &pos[0][0]);
  glUniform3fv(p.loc[kULightDir], kMaxLights, &dir[0][0]);
  glUniform3fv(p.loc[kULightSpot], kMaxLights, &spot[0][0]);
}

void GlBackEnd::ApplyTextures(const FragmentKey& key) {
  // The same stage count as MakeFragmentKey: four with a pixel shader, otherwise only the enabled
  // fixed-function stages.
  const DWORD stages = key.pixelShader ? 4 : key.stageCount;
  for (DWORD s = 0; s < stages; ++s) {
    auto* tex = state_.textures[s] ? dynamic_cast<TextureBase*>(state_.textures[s]) : nullptr;
    if (!tex) continue;
    const bool cube = tex->glBindTarget() == GL_TEXTURE_CUBE_MAP;
    // Cube maps go on the second bank of units so a stage's 2D and cube samplers never share a
    // unit.
    const GLuint unit = cube ? kMaxStages + s : s;
    // boundTexture_ caches the name on each unit to skip redundant binds; ForgetGlObject zeroes
    // entries for deleted names.
    if (boundTexture_[unit] != tex->glName()) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(tex->glBindTarget(), tex->glName());
      boundTexture_[unit] = tex->glName();
    }
    const GLuint sampler = samplers_[s].get();
    // Each unit gets its sampler once. boundSamplers_ is a bit per unit, and after that only the
    // sampler's parameters change.
    if (!((boundSamplers_ >> unit) & 1)) {
      glBindSampler(unit, sampler);
      boundSamplers_ |= 1u << unit;
    }
    const DWORD* t = state_.tss[s];
    const DWORD wanted[10] = {t[D3DTSS_MAGFILTER],    t[D3DTSS_MINFILTER],     t[D3DTSS_MIPFILTER],
                              t[D3DTSS_ADDRESSU],     t[D3DTSS_ADDRESSV],      t[D3DTSS_ADDRESSW],
                              t[D3DTSS_BORDERCOLOR],  t[D3DTSS_MIPMAPLODBIAS], t[D3DTSS_MAXMIPLEVEL],
                              t[D3DTSS_MAXANISOTROPY]};
    // The ten values are compared with the last applied set, so an unchanged stage skips all its
    // sampler parameter calls.
    if (samplerApplied_[s] && std::memcmp(wanted, appliedSampler_[s], sizeof(wanted)) == 0) continue;
    std::memcpy(appliedSampler_[s], wanted, sizeof(wanted));
    samplerApplied_[s] = true;
    const DWORD mag = t[D3DTSS_MAGFILTER], min = t[D3DTSS_MINFILTER], mip = t[D3DTSS_MIPFILTER];
    const bool minLinear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // A MIPFILTER of NONE leaves the non-mipmap filter, so only level zero is sampled.
    if (mip == D3DTEXF_POINT) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == D3DTEXF_LINEAR) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        (mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC) ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GlAddress(t[D3DTSS_ADDRESSU], hasMirrorOnce_));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GlAddress(t[D3DTSS_ADDRESSV], hasMirrorOnce_));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GlAddress(t[D3DTSS_ADDRESSW], hasMirrorOnce_));
    float border[4];
    ColourToFloats(t[D3DTSS_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(t[D3DTSS_MIPMAPLODBIAS]));
    // D3DTSS_MAXMIPLEVEL names the most detailed level allowed, so it becomes GL's minimum LOD.
    // For example, 2 keeps levels 0 and 1 from being sampled.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(t[D3DTSS_MAXMIPLEVEL]));
    if (hasAnisotropy_)
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                          (min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC)
                              ? static_cast<float>(std::max<DWORD>(1, t[D3DTSS_MAXANISOTROPY]))
                              : 1.0f);
  }
}

// ---- GL state

void GlBackEnd::ApplyFramebuffer() {
  // Attachments are compared with the last applied texture, image target and level, so a cube face
  // or mip level change re-attaches even when the texture name is the same.
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_.get());
  if (attachedColour_ != state_.renderTarget->glTexture() || attachedColourTarget_ != state_.renderTarget->glImageTarget() ||
      attachedColourLevel_ != state_.renderTarget->glLevel()) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, state_.renderTarget->glImageTarget(),
                           state_.renderTarget->glTexture(), state_.renderTarget->glLevel());
    attachedColour_ = state_.renderTarget->glTexture();
    attachedColourTarget_ = state_.renderTarget->glImageTarget();
    attachedColourLevel_ = state_.renderTarget->glLevel();
  }
  const GLuint depth = state_.depthStencil ? state_.depthStencil->glRenderbuffer() : 0;
  if (attachedDepth_ != depth) {
    // The combined point is detached first, so a depth-only buffer attached next does not leave an
    // older stencil attachment behind.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth) {
      const GLenum point = state_.depthStencil->info().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, depth);
    }
    attachedDepth_ = depth;
  }
  // Viewport and depth range are reapplied only when the D3DVIEWPORT8 bytes differ from the last
  // applied one.
  if (!viewportApplied_ || std::memcmp(&appliedViewport_, &state_.viewport, sizeof(state_.viewport)) != 0) {
    glViewport(static_cast<GLint>(state_.viewport.X), static_cast<GLint>(state_.viewport.Y),
               static_cast<GLsizei>(state_.viewport.Width), static_cast<GLsizei>(state_.viewport.Height));
    glDepthRange(state_.viewport.MinZ, state_.viewport.MaxZ);
    appliedViewport_ = state_.viewport;
    viewportApplied_ = true;
  }
}

void GlBackEnd::ApplyRasterState() {
  // Runs only after TakeStateChanges, Clear or Draw flag it. It sets every raster state from
  // scratch, so partial updates cannot leave stale GL state.
  if (!rasterDirty_) return;
  rasterDirty_ = false;
  const DWORD cull = state_.rs[D3DRS_CULLMODE];
  if (cull == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    // Rows go top first, so a triangle clockwise on the screen is counter-clockwise to GL.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // With the front face counter-clockwise, culling Direct3D's CW faces culls GL's front faces,
    // and CCW culls the back ones.
    glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
  }
  const DWORD fill = state_.rs[D3DRS_FILLMODE];
  glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
  // Depth testing needs both a depth surface and ZENABLE; without a surface it is off whatever the
  // render state says.
  const bool depth = state_.depthStencil != nullptr && state_.rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  if (depth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(state_.rs[D3DRS_ZFUNC]));
    glDepthMask(state_.rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (depth && state_.rs[D3DRS_ZBIAS]) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // ZBIAS is applied as negative units, so a larger bias pulls the surface toward the viewer.
    glPolygonOffset(0.0f, -static_cast<float>(state_.rs[D3DRS_ZBIAS]));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (state_.rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    GLenum src = GlBlend(state_.rs[D3DRS_SRCBLEND]), dst = GlBlend(state_.rs[D3DRS_DESTBLEND]);
    // The BOTH modes set both factors from SRCBLEND and override whatever DESTBLEND holds.
    if (state_.rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
    if (state_.rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
    glBlendFunc(src, dst);
    glBlendEquation(GlBlendOp(state_.rs[D3DRS_BLENDOP]));
  } else {
    glDisable(GL_BLEND);
  }
  // Edge antialiasing smooths lines (and wireframe edges); GL folds the coverage into alpha, so
  // it shows where the blend uses the source alpha. Dithering has nothing to do on 8-bit targets.
  // Edge antialiasing is the programs' own (smooth lines are drawn as quads).
  glDisable(GL_LINE_SMOOTH);
  const DWORD mask = state_.rs[D3DRS_COLORWRITEENABLE];
  // Bits 0 to 3 of COLORWRITEENABLE are red, green, blue and alpha.
  glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
  // The stencil test also requires the depth surface to have stencil bits; a depth-only surface
  // leaves it off.
  if (state_.rs[D3DRS_STENCILENABLE] && state_.depthStencil && state_.depthStencil->info().stencil) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GlCompare(state_.rs[D3DRS_STENCILFUNC]), static_cast<GLint>(state_.rs[D3DRS_STENCILREF]),
                  state_.rs[D3DRS_STENCILMASK]);
    glStencilOp(GlStencilOp(state_.rs[D3DRS_STENCILFAIL]), GlStencilOp(state_.rs[D3DRS_STENCILZFAIL]),
                GlStencilOp(state_.rs[D3DRS_STENCILPASS]));
    glStencilMask(state_.rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  glDisable(GL_SCISSOR_TEST);
}

// The masks are opened for the cleared buffers, then rasterDirty_ makes the next draw restore
// them.
void GlBackEnd::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  ApplyFramebuffer();
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColourToFloats(colour, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if ((flags & D3DCLEAR_STENCIL) && state_.depthStencil->info().stencil) {
    glClearStencil(static_cast<GLint>(stencil));
    glStencilMask(0xFFFFFFFF);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (!bits) return;
  // Clear covers the viewport (or the given rectangles within it), as on Direct3D.
  const LONG vx0 = static_cast<LONG>(state_.viewport.X), vy0 = static_cast<LONG>(state_.viewport.Y);
  // The viewport's right and bottom edges are exclusive, as are the rectangles' x2 and y2.
  const LONG vx1 = vx0 + static_cast<LONG>(state_.viewport.Width), vy1 = vy0 + static_cast<LONG>(state_.viewport.Height);
  // GL draws into the part every attachment has; a rectangle that covers it is cleared without
  // the scissor, which the rasterizer clears whole instead of drawing a quad into a depth
  // surface larger than the target.
  LONG fbWidth = static_cast<LONG>(state_.renderTarget->width()), fbHeight = static_cast<LONG>(state_.renderTarget->height());
  if (state_.depthStencil) {
    fbWidth = std::min(fbWidth, static_cast<LONG>(state_.depthStencil->width()));
    fbHeight = std::min(fbHeight, static_cast<LONG>(state_.depthStencil->height()));
  }
  // With no rectangles, one pass clears the whole viewport. Each rectangle is intersected with it,
  // so a viewport of 0,0,640,480 and a rect of 100,50 to 300,200 scissor to 100,50 with size 200
  // by 150, and an empty intersection is skipped.
  const DWORD n = (rects && count) ? count : 1;
  for (DWORD i = 0; i < n; ++i) {
    LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
    if (rects && count) {
      x0 = std::max(x0, rects[i].x1);
      y0 = std::max(y0, rects[i].y1);
      x1 = std::min(x1, rects[i].x2);
      y1 = std::min(y1, rects[i].y2);
    }
    if (x1 <= x0 || y1 <= y0) continue;
    // A region reaching the framebuffer's common size on every side is cleared with the scissor
    // off.
    if (x0 <= 0 && y0 <= 0 && x1 >= fbWidth && y1 >= fbHeight) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, y0, x1 - x0, y1 - y0);
    }
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
  rasterDirty_ = true;  // the masks were opened for the clear
}

// ---- vertex input and draws

void GlBackEnd::ApplyVertexInputs(const std::vector<VertexElement>& elements, GLuint upBuffer, UINT upStride) {
  // used collects one bit per attribute register fed this draw. Registers are assumed below 16.
  DWORD used = 0;
  for (const auto& e : elements) {
    GLuint buffer = 0;
    UINT stride = 0;
    // A user-pointer draw puts every element on the one upload buffer with its stride, whatever
    // stream each element names.
    if (upBuffer) {
      buffer = upBuffer;
      stride = upStride;
    } else {
      // Only the low four bits of the stream number are used, and the stream must have a buffer
      // bound.
      const StreamBinding& s = state_.streams[e.stream & 15];
      buffer = s.buffer->storage().name();
      stride = s.stride;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const void* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(e.offset));
    const GLuint reg = e.reg;
    switch (e.type) {
      case D3DVSDT_D3DCOLOR:
        // GL_BGRA as the size reads the bytes of a little-endian ARGB colour as B, G, R, A, so the
        // shader gets RGBA normalised to 0..1.
        glVertexAttribPointer(reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride), offset);
        break;
      case D3DVSDT_UBYTE4:
        // UBYTE4 and the SHORT types reach the shader as unnormalised integer values converted to
        // float.
        glVertexAttribPointer(reg, 4, GL_UNSIGNED_BYTE, GL_FALSE, static_cast<GLsizei>(stride), offset);
        break;
      case D3DVSDT_SHORT2:
        glVertexAttribPointer(reg, 2, GL_SHORT, GL_FALSE, static_cast<GLsizei>(stride), offset);
        break;
      case D3DVSDT_SHORT4:
        glVertexAttribPointer(reg, 4, GL_SHORT, GL_FALSE, static_cast<GLsizei>(stride), offset);
        break;
      default:
        // The float types FLOAT1..FLOAT4 have type + 1 components.
        glVertexAttribPointer(reg, static_cast<GLint>(e.type + 1), GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              offset);
        break;
    }
    used |= 1u << reg;
  }
  // Only changes relative to the previous draw's enabled set are sent to GL.
  for (GLuint r = 0; r < 16; ++r) {
    const bool want = (used >> r) & 1, have = (enabledAttribs_ >> r) & 1;
    if (want && !have) glEnableVertexAttribArray(r);
    if (!want && have) glDisableVertexAttribArray(r);
    // Registers not fed read GL's current value, which stays at its initial 0, 0, 0, 1.
  }
  enabledAttribs_ = used;
}

// The order matters. The framebuffer is applied before state is taken, because the program key and
// uniforms depend on it. Dirty state is consumed before the program is chosen, and the program is
// bound before its uniforms are uploaded. A false return means no usable program, and nothing is
// drawn.
bool GlBackEnd::Draw(const DrawCall& call) {
  ApplyFramebuffer();
  const D3DPRIMITIVETYPE type = call.type;
  TakeStateChanges();
  bool fixedVertex = true;
  Program* program = CurrentProgram(*call.elements, type, &fixedVertex);
  if (!program) return false;
  if (currentProgram_ != program->program.get()) {
    glUseProgram(program->program.get());
    currentProgram_ = program->program.get();
  }
  UploadUniforms(*program, fixedVertex);
  ApplyRasterState();
  // Culling is switched off for this draw only; setting rasterDirty_ makes the next draw restore
  // the cull state.
  if (state_.rs[D3DRS_EDGEANTIALIAS] && (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP)) {
    // Lines are never culled, nor are the quads that draw smooth ones.
    glDisable(GL_CULL_FACE);
    rasterDirty_ = true;
  }

  GLuint upBuffer = 0;
  if (call.upVertices) {
    upBuffer = upVertexBuffer_.get();
    glBindBuffer(GL_ARRAY_BUFFER, upBuffer);
    // User vertices are re-uploaded whole for every draw into the one stream buffer, sized
    // upVertexCount times upStride.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.upVertexCount) * call.upStride, call.upVertices,
                 GL_STREAM_DRAW);
  }
  ApplyVertexInputs(*call.elements, upBuffer, call.upStride);

  const GLenum mode = GlMode(type);
  if (!call.indexed) {
    // Non-indexed draws start at call.start vertices into the bound streams.
    glDrawArrays(mode, static_cast<GLint>(call.start), static_cast<GLsizei>(call.count));
    return true;
  }
  GLenum indexType = GL_UNSIGNED_SHORT;
  UINT indexSize = 2;
  GLint baseVertex = 0;
  // User indices are uploaded starting from the first one used and take no base vertex. Buffer
  // indices use the index buffer's format and the device's base vertex index.
  if (call.upIndices) {
    indexType = call.upIndexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    indexSize = call.upIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndexBuffer_.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.count) * indexSize, call.upIndices,
                 GL_STREAM_DRAW);
  } else {
    indexSize = state_.indices->desc().Format == D3DFMT_INDEX32 ? 4 : 2;
    indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state_.indices->storage().name());
    baseVertex = static_cast<GLint>(state_.baseVertexIndex);
  }
  // The byte offset is the first index times the index size; for example, start 6 with 16-bit
  // indices begins 12 bytes into the buffer.
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.count), indexType,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.start) * indexSize),
                           baseVertex);
  return true;
}

}  // namespace velmora::d3d8
