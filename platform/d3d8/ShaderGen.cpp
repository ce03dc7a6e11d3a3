/*
 * Generates GLSL 330 source for the device's programs. A vertex stage comes either from
 * fixed-function state or from a translated vertex body wrapped in shared prologue and epilogue
 * code. A fragment stage comes from texture-stage state or a pixel body. Optional geometry stages
 * unwrap texture coordinates or widen lines into quads. The fragment text is built first, and the
 * varyings it reads decide the D3DVaryings block that the vertex and geometry stages declare, so
 * all stages agree. ParseShaderBlob takes the GLSL out of a blob, and AppendKey flattens keys into
 * the uint32 vectors that programs are cached under.
 */
#include "d3d8/ShaderGen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "d3d8/UniformLayout.h"

namespace velmora::d3d8 {
namespace {

std::string N(DWORD v) { return std::to_string(v); }

// Declarations and the vs.1.x output rules every vertex program shares; the varyings block and
// the copy into it follow from what the pixel stage reads.
const char* kVertexHead = R"(#version 330 core
)";
// The o* registers are globals the generated code writes. d3d_init sets their defaults: colours
// and coordinates (0,0,0,1), fog 1 meaning unfogged, and point size 0 meaning use uPointSize.
// d3d_finish is left open here; VertexCommon adds the copies into the varyings before
// kVertexFinish closes it.
const char* kVertexState = R"(vec4 oPos, oD0, oD1, oT0, oT1, oT2, oT3, oT4, oT5, oT6, oT7;
float oPts, oFog;
void d3d_init() {
  oPos = vec4(0.0, 0.0, 0.0, 1.0);
  oD0 = oD1 = oT0 = oT1 = oT2 = oT3 = oT4 = oT5 = oT6 = oT7 = vec4(0.0, 0.0, 0.0, 1.0);
  oPts = 0.0;
  oFog = 1.0;
}
void d3d_finish() {
)";
// Depth example: z = 0 gives -w and z = w gives w, so Direct3D's [0, w] fills GL's [-w, w]. The
// pixel adjustment is scaled by w so that it stays constant after the divide.
const char* kVertexFinish = R"(  // Direct3D's clip space to GL's: pixel centres on integers, rows top first, depth 0 to 1.
  gl_Position = vec4(oPos.x + oPos.w * uPixelAdjust.x, -oPos.y + oPos.w * uPixelAdjust.y,
                     2.0 * oPos.z - oPos.w, oPos.w);
  gl_PointSize = clamp(oPts > 0.0 ? oPts : uPointSize, uPointRange.x, uPointRange.y);
}
)";

// Helpers for translated vertex bodies. rcp and rsq give +infinity for zero input, and rsq takes
// the absolute value first.
const char* kVsHelpers = R"(
float d3d_inf() { return uintBitsToFloat(0x7F800000u); }
float rcp(float x) { return x == 0.0 ? d3d_inf() : 1.0 / x; }
vec2 rcp(vec2 x) { return vec2(rcp(x.x), rcp(x.y)); }
vec3 rcp(vec3 x) { return vec3(rcp(x.x), rcp(x.y), rcp(x.z)); }
vec4 rcp(vec4 x) { return vec4(rcp(x.x), rcp(x.y), rcp(x.z), rcp(x.w)); }
float rsq(float x) { x = abs(x); return x == 0.0 ? d3d_inf() : inversesqrt(x); }
vec2 rsq(vec2 x) { return vec2(rsq(x.x), rsq(x.y)); }
vec3 rsq(vec3 x) { return vec3(rsq(x.x), rsq(x.y), rsq(x.z)); }
vec4 rsq(vec4 x) { return vec4(rsq(x.x), rsq(x.y), rsq(x.z), rsq(x.w)); }
)";

// The block every stage passes on, with the members the pixel stage reads; flat shading keeps
// the first vertex's colours.
std::string Varyings(const char* direction, bool flat, const VaryingMask& m, const char* instance = "") {
  // Only the colours take the flat qualifier; texture coordinates and fog still interpolate.
  const char* q = flat ? "flat " : "";
  std::string s = std::string(direction) + " D3DVaryings {\n";
  if (m.diffuse) s += std::string("  ") + q + "vec4 vD0;\n";
  if (m.specular) s += std::string("  ") + q + "vec4 vD1;\n";
  if (m.texCount) s += "  vec4 vT[" + N(m.texCount) + "];\n";
  if (m.fog) s += "  float vFog;\n";
  // A block needs a member: a pixel stage that reads nothing still gets the colour.
  if (!m.diffuse && !m.specular && !m.texCount && !m.fog) s += std::string("  ") + q + "vec4 vD0;\n";
  // The instance name, such as " gin[]" for a geometry stage's input array, goes after the closing
  // brace.
  return s + "}" + instance + ";\n";
}

std::string VertexCommon(bool flat, const VaryingMask& m) {
  std::string s = kVertexHead + Varyings("out", flat, m) + DeclareUniforms({kUPixelAdjust, kUPointSize, kUPointRange}) +
                  kVertexState;
  // This matches the fallback in Varyings: when the mask is empty, vD0 is still declared and must
  // be written.
  if (m.diffuse || (!m.specular && !m.texCount && !m.fog)) s += "  vD0 = clamp(oD0, 0.0, 1.0);\n";
  if (m.specular) s += "  vD1 = clamp(oD1, 0.0, 1.0);\n";
  // At most eight coordinate sets exist, oT0 to oT7.
  for (DWORD i = 0; i < m.texCount && i < 8; ++i) s += "  vT[" + N(i) + "] = oT" + N(i) + ";\n";
  if (m.fog) s += "  vFog = clamp(oFog, 0.0, 1.0);\n";
  return s + kVertexFinish;
}

// Example: a two-component coordinate t becomes vec4(t.xy, 1.0, 0.0) before the texture matrix;
// four components pass unchanged.
std::string PadCoord(const std::string& v, DWORD size) {
  // With a transform the missing components follow Direct3D: one after the last given, then 0.
  switch (size) {
    case 1: return "vec4(" + v + ".x, 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + v + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + v + ".xyz, 1.0)";
    default: return v;
  }
}

// A colour-material source applies only when the vertex carries that colour. Otherwise the
// material uniform is used. "vd" and "vs" are the locals that main declares.
std::string MaterialSource(DWORD source, const char* material, const FixedVertexKey& k) {
  if (k.colorVertex && source == D3DMCS_COLOR1 && k.diffuse) return "vd";
  if (k.colorVertex && source == D3DMCS_COLOR2 && k.specular) return "vs";
  return material;
}

}  // namespace

// Attribute locations are fixed: position 0, normal 3, point size 4, diffuse 5, specular 6 and
// texture sets from 7. The vertex inputs must be bound to the same locations.
std::string BuildFixedVertexShader(const FixedVertexKey& k, bool flat, const VaryingMask& mask) {
  std::string s = VertexCommon(flat, mask);
  s += "layout(location = 0) in vec4 aPos;\n";
  if (k.normal) s += "layout(location = 3) in vec3 aNormal;\n";
  if (k.psize) s += "layout(location = 4) in float aPSize;\n";
  if (k.diffuse) s += "layout(location = 5) in vec4 aDiffuse;\n";
  if (k.specular) s += "layout(location = 6) in vec4 aSpecular;\n";
  for (DWORD i = 0; i < k.texCount && i < 8; ++i) s += "layout(location = " + N(7 + i) + ") in vec4 aTex" + N(i) + ";\n";
  s += DeclareUniforms({kUWorld, kUView, kUProj, kUNormalMat, kUViewport, kUTexMat, kUPointScale, kUFogParams,
                       kUMatDiffuse, kUMatAmbient, kUMatSpecular, kUMatEmissive, kUMatPower, kUAmbient, kULightDiffuse,
                       kULightSpecular, kULightAmbient, kULightPos, kULightDir, kULightAtt, kULightSpot});
  s += R"(void main() {
  d3d_init();
  vec4 vd = )";
  // A vertex without colours acts as white diffuse and black specular.
  s += k.diffuse ? "aDiffuse" : "vec4(1.0)";
  s += ";\n  vec4 vs = ";
  s += k.specular ? "aSpecular" : "vec4(0.0)";
  s += ";\n  vec3 P = vec3(0.0);\n  vec3 Nrm = vec3(0.0);\n";
  // For pre-transformed vertices, the screen position maps to NDC through the viewport origin
  // (.xy) and size (.zw). Example: with origin 0 and width 640, x = 320 gives 0. Multiplying by w
  // = 1/rhw restores clip coordinates for perspective-correct interpolation; an rhw of 0 is taken
  // as 1.
  if (k.rhw) {
    s += R"(  float w = aPos.w == 0.0 ? 1.0 : 1.0 / aPos.w;
  vec2 ndc = vec2((aPos.x - uViewport.x) / uViewport.z * 2.0 - 1.0, 1.0 - (aPos.y - uViewport.y) / uViewport.w * 2.0);
  oPos = vec4(ndc * w, aPos.z * w, w);
)";
  } else {
    // P is the camera-space position that lighting, fog, texture generation and point scaling
    // read; it stays zero for rhw vertices.
    s += "  vec4 cp = uView * (uWorld * vec4(aPos.xyz, 1.0));\n  P = cp.xyz;\n  oPos = uProj * cp;\n";
    if (k.normal) s += k.normalize ? "  Nrm = normalize(uNormalMat * aNormal);\n" : "  Nrm = uNormalMat * aNormal;\n";
  }
  if (k.lighting && !k.rhw) {
    s += "  vec4 md = " + MaterialSource(k.diffuseSource, "uMatDiffuse", k) + ";\n";
    s += "  vec4 ma = " + MaterialSource(k.ambientSource, "uMatAmbient", k) + ";\n";
    s += "  vec4 ms = " + MaterialSource(k.specularSource, "uMatSpecular", k) + ";\n";
    s += "  vec4 me = " + MaterialSource(k.emissiveSource, "uMatEmissive", k) + ";\n";
    s += "  vec3 dsum = vec3(0.0), ssum = vec3(0.0), asum = vec3(0.0);\n";
    // With the eye at the camera-space origin, a local viewer gets a per-vertex direction to it;
    // otherwise V is constant.
    s += k.localViewer ? "  vec3 V = normalize(-P);\n" : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    for (int i = 0; i < kMaxLights; ++i) {
      const DWORD t = k.lightType[i];
      // A zero type marks an unused light slot, which emits no code.
      if (!t) continue;
      const std::string I = N(i);
      s += "  {\n    vec3 L; float att = 1.0;\n";
      if (t == D3DLIGHT_DIRECTIONAL) {
        s += "    L = -uLightDir[" + I + "];\n";
      } else {
        // uLightAtt holds constant, linear and quadratic terms in .xyz and the range in .w.
        // Example: (1, 0, 0.5, 10) at distance 2 gives 1/(1 + 0 + 2) = 1/3; beyond distance 10 it
        // gives 0.
        s += "    vec3 d = uLightPos[" + I + "] - P; float dist = length(d); L = dist > 0.0 ? d / dist : vec3(0.0);\n";
        s += "    vec4 at = uLightAtt[" + I + "];\n";
        s += "    att = dist > at.w ? 0.0 : 1.0 / max(at.x + at.y * dist + at.z * dist * dist, 1e-6);\n";
        if (t == D3DLIGHT_SPOT) {
          // sp.x and sp.y are compared with rho as cosines, and sp.z is the falloff power.
          // Example: sp = (0.9, 0.7, 1) and rho = 0.8 give ((0.8 - 0.7) / 0.2)^1 = 0.5.
          s += "    vec3 sp = uLightSpot[" + I + "]; float rho = dot(-L, uLightDir[" + I + "]);\n";
          s += "    att *= rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow((rho - sp.y) / max(sp.x - sp.y, 1e-6), sp.z));\n";
        }
      }
      s += "    float ndl = max(dot(Nrm, L), 0.0);\n";
      s += "    asum += uLightAmbient[" + I + "].rgb * att;\n";
      s += "    dsum += uLightDiffuse[" + I + "].rgb * ndl * att;\n";
      // Half-vector specular is added only where the surface faces the light.
      if (k.specularEnable)
        s += "    if (ndl > 0.0) ssum += uLightSpecular[" + I + "].rgb * pow(max(dot(Nrm, normalize(L + V)), 0.0), uMatPower) * att;\n";
      s += "  }\n";
    }
    // The output alphas come from the diffuse and specular material sources, unlit.
    s += "  oD0 = vec4(me.rgb + ma.rgb * (uAmbient.rgb + asum) + md.rgb * dsum, md.a);\n";
    s += "  oD1 = vec4(ms.rgb * ssum, ms.a);\n";
  } else {
    s += "  oD0 = vd;\n  oD1 = vs;\n";
  }
  for (int st = 0; st < kMaxStages; ++st) {
    // The low 16 bits pick an input set, and the high bits pick a generated coordinate. A nonzero
    // low byte of texTransform applies uTexMat to the padded coordinate. A stage with neither a
    // generator nor a valid set keeps d3d_init's (0,0,0,1).
    const DWORD index = k.texCoordIndex[st] & 0xFFFF;
    const DWORD gen = k.texCoordIndex[st] & 0xFFFF0000;
    const DWORD count = k.texTransform[st] & 0xFF;
    std::string tc;
    DWORD size = 4;
    if (gen == D3DTSS_TCI_CAMERASPACENORMAL) {
      tc = "vec4(Nrm, 1.0)";
      size = 3;
    } else if (gen == D3DTSS_TCI_CAMERASPACEPOSITION) {
      tc = "vec4(P, 1.0)";
      size = 3;
    } else if (gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
      // The eye looks along +z unless it is a local viewer at the origin.
      tc = k.localViewer ? "vec4(reflect(normalize(P), Nrm), 1.0)" : "vec4(reflect(vec3(0.0, 0.0, 1.0), Nrm), 1.0)";
      size = 3;
    } else if (index < k.texCount && index < 8) {
      tc = "aTex" + N(index);
      // A set declared with size 0 is padded as two components.
      size = k.texSize[index] ? k.texSize[index] : 2;
    } else {
      continue;
    }
    if (count != 0) tc = "(uTexMat[" + N(st) + "] * " + PadCoord(tc, size) + ")";
    s += "  oT" + N(st) + " = " + tc + ";\n";
  }
  if (k.fogVertexMode && !k.rhw) {
    // Vertex fog uses the camera-space distance or depth. Example for linear fog with start 10
    // (.x) and end 110 (.y): d = 60 gives 0.5. .z is the density, and any mode other than linear
    // or exp is treated as exp2.
    s += std::string("  { float d = ") + (k.rangeFog ? "length(P)" : "abs(P.z)") + ";\n";
    if (k.fogVertexMode == D3DFOG_LINEAR)
      s += "    oFog = (uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-6); }\n";
    else if (k.fogVertexMode == D3DFOG_EXP)
      s += "    oFog = exp(-uFogParams.z * d); }\n";
    else
      s += "    oFog = exp(-(uFogParams.z * d) * (uFogParams.z * d)); }\n";
  } else if (k.fogFromSpecular) {
    // Without vertex fog, the fog factor can come from the specular alpha.
    s += "  oFog = vs.a;\n";
  }
  if (k.psize) s += "  oPts = aPSize;\n";
  // Scaled size is uPointScale.w times the size times sqrt(1 / (A + B·d + C·d²)). With A = 1 and B
  // = C = 0, the size stays unchanged apart from the .w factor.
  if (k.pointScale && !k.rhw) {
    s += "  { float d = length(P); float size = oPts > 0.0 ? oPts : uPointSize;\n";
    s += "    oPts = uPointScale.w * size * sqrt(1.0 / max(uPointScale.x + uPointScale.y * d + uPointScale.z * d * d, 1e-6)); }\n";
  }
  s += "  d3d_finish();\n}\n";
  return s;
}

std::string BuildProgrammableVertexShader(const std::string& body, bool flat, const VaryingMask& mask) {
  std::string s = VertexCommon(flat, mask);
  for (int i = 0; i < 16; ++i) s += "layout(location = " + N(i) + ") in vec4 a" + N(i) + ";\n";
  s += "vec4 v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15;\n";
  s += DeclareUniforms({kUVertexConstants});
  s += kVsHelpers;
  s += "#define main d3d_shader_main\n#line 1\n";
  s += body;
  s += "\n#undef main\nvoid main() {\n";
  for (int i = 0; i < 16; ++i) s += "  v" + N(i) + " = a" + N(i) + ";\n";
  s += "  d3d_init();\n  d3d_shader_main();\n  d3d_finish();\n}\n";
  return s;
}

namespace {

// CURRENT on the first stage reads diffuse, because nothing precedes it. Alpha replication comes
// before complement: TEXTURE with both flags on stage 1 gives "(vec4(1.0) - tex1.aaaa)". Unknown
// selectors read diffuse.
std::string ArgExpr(DWORD arg, int stage, bool stageZero) {
  std::string base;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "diffuse"; break;
    case D3DTA_CURRENT: base = stageZero ? "diffuse" : "current"; break;
    case D3DTA_TEXTURE: base = "tex" + N(stage); break;
    case D3DTA_TFACTOR: base = "uTFactor"; break;
    case D3DTA_SPECULAR: base = "specular"; break;
    case D3DTA_TEMP: base = "temp"; break;
    default: base = "diffuse"; break;
  }
  if (arg & D3DTA_ALPHAREPLICATE) base = base + ".aaaa";
  if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  return base;
}

// One texture operation on a channel selection ("rgb" or "a").
std::string OpExpr(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                   const std::string& ch, int stage) {
  // Each argument is narrowed to the channel, so x1 for "rgb" is a1 + ".rgb".
  const std::string x0 = a0 + "." + ch, x1 = a1 + "." + ch, x2 = a2 + "." + ch;
  const std::string tex = "tex" + N(stage);
  switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X: return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + x2 + ", " + x1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + x2 + ", " + x1 + ", uTFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + x2 + ", " + x1 + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - " + tex + ".a)";
    // For the alpha channel, these four combined operations simply pass the first argument's
    // alpha.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return ch == "a" ? x1 : x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return ch == "a" ? x1 : x1 + " * " + x2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return ch == "a" ? x1 : "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return ch == "a" ? x1 : "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3:
      // DOT3 yields a scalar, which BuildFragmentMain replicates to all four channels.
      return "dot(" + a1 + ".rgb * 2.0 - 1.0, " + a2 + ".rgb * 2.0 - 1.0)";
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    // LERP blends from arg2 towards arg1 by arg0.
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    default: return x1;  // premodulate and bump mapping are not emulated: the first argument passes
  }
}

std::string TexCoord(const StageKey& st, bool pointSprite) {
  // Point sprites replace the coordinate set with gl_PointCoord. Otherwise the set index is masked
  // to 0 to 7.
  if (pointSprite) return "vec4(gl_PointCoord, 0.0, 1.0)";
  return "vT[" + N(st.coordSet & 7) + "]";
}

std::string SampleExpr(const StageKey& st, int stage, bool pointSprite) {
  const std::string tc = TexCoord(st, pointSprite);
  if (st.texType == 2) return "texture(" + SamplerName(stage, true) + ", " + tc + ".xyz)";
  if (st.texType == 1) {
    // A projected coordinate divides by component count - 1: a count of 3 gives .xy / .z.
    if (st.projectCount >= 2 && st.projectCount <= 4) {
      const char* comp[] = {"x", "y", "z", "w"};
      return "texture(" + SamplerName(stage, false) + ", " + tc + ".xy / " + tc + "." + comp[st.projectCount - 1] + ")";
    }
    return "texture(" + SamplerName(stage, false) + ", " + tc + ".xy)";
  }
  return "vec4(1.0)";  // a stage without a texture reads white
}

std::string AlphaTest(DWORD func) {
  if (!func || func == D3DCMP_ALWAYS) return "";
  const char* cmp = "<";
  switch (func) {
    case D3DCMP_NEVER: return "  discard;\n";
    case D3DCMP_LESS: cmp = "<"; break;
    case D3DCMP_EQUAL: cmp = "=="; break;
    case D3DCMP_LESSEQUAL: cmp = "<="; break;
    case D3DCMP_GREATER: cmp = ">"; break;
    case D3DCMP_NOTEQUAL: cmp = "!="; break;
    case D3DCMP_GREATEREQUAL: cmp = ">="; break;
    default: return "";
  }
  // Alpha is rounded to a 0 to 255 step before the comparison: 0.5 gives floor(127.5 + 0.5) = 128.
  // A zero or ALWAYS function emits nothing.
  return std::string("  if (!(floor(current.a * 255.0 + 0.5) ") + cmp + " uAlphaRef)) discard;\n";
}

}  // namespace

namespace {

// A plain text search, so any mention counts, the pixel body's included. texCount is the highest
// literal index + 1: a text reading vT[2] gives 3. A non-digit, an index above 7 or a two-digit
// index returns a default mask instead.
VaryingMask ReadsOf(const std::string& text) {
  VaryingMask m;
  m.diffuse = text.find("vD0") != std::string::npos;
  m.specular = text.find("vD1") != std::string::npos;
  m.fog = text.find("vFog") != std::string::npos;
  m.texCount = 0;
  for (std::size_t at = text.find("vT["); at != std::string::npos; at = text.find("vT[", at + 3)) {
    const char c = at + 3 < text.size() ? text[at + 3] : ' ';
    const char close = at + 4 < text.size() ? text[at + 4] : ' ';
    if (c < '0' || c > '7' || close != ']') return VaryingMask{};  // read by a computed index: all
    m.texCount = std::max<DWORD>(m.texCount, static_cast<DWORD>(c - '0') + 1);
  }
  return m;
}

// Everything of the pixel program after its varyings block.
std::string BuildFragmentMain(const FragmentKey& k, const std::string* psBody) {
  // The text before `head` holds declarations and, for pixel bodies, the renamed body. main's
  // opening and its locals are inserted at `head` only at the end, so that a specular local is
  // declared only when the generated body names it. A pixel body always gets four 2D samplers, and
  // `c` aliases its constants uniform.
  std::string s = "out vec4 fragColor;\n" + DeclareUniforms({kUTFactor, kUAlphaRef, kUFogColor, kUFogParams});
  const DWORD stages = psBody ? 4 : k.stageCount;
  for (DWORD i = 0; i < stages && i < 8; ++i) {
    const int stage = static_cast<int>(i);
    if (psBody || k.stages[i].texType == 1) s += "uniform sampler2D " + SamplerName(stage, false) + ";\n";
    if (k.stages[i].texType == 2) s += "uniform samplerCube " + SamplerName(stage, true) + ";\n";
  }
  if (psBody) {
    s += DeclareUniforms({kUPixelConstants}) + "#define c " + kUniformLayout[kUPixelConstants].name + "\nvec4 v0, v1, t0, t1, t2, t3, T0, T1, T2, T3, r0;\n";
    s += "#define main d3d_pixel_main\n#line 1\n" + *psBody + "\n#undef main\n";
  }
  const std::size_t head = s.size();
  if (psBody) {
    for (int i = 0; i < 4; ++i) {
      const std::string I = N(i);
      s += "  T" + I + " = " + TexCoord(k.stages[i], k.pointSprite) + ";\n";
      s += "  t" + I + " = " + SampleExpr(k.stages[i], i, k.pointSprite) + ";\n";
    }
    // The pixel body reads v0, v1, t0 to t3 and T0 to T3, and writes r0, which starts as
    // (0,0,0,1).
    s += "  v0 = vD0;\n  v1 = vD1;\n  r0 = vec4(0.0, 0.0, 0.0, 1.0);\n  d3d_pixel_main();\n";
    s += "  current = clamp(r0, 0.0, 1.0);\n";
  } else {
    for (DWORD i = 0; i < k.stageCount && i < 8; ++i) {
      const StageKey& st = k.stages[i];
      const int I = static_cast<int>(i);
      const bool first = i == 0;
      s += "  {\n    vec4 tex" + N(i) + " = " + SampleExpr(st, I, k.pointSprite) + ";\n";
      s += "    vec4 r;\n";
      const std::string c0 = ArgExpr(st.colorArg0, I, first), c1 = ArgExpr(st.colorArg1, I, first),
                        c2 = ArgExpr(st.colorArg2, I, first);
      if (st.colorOp == D3DTOP_DOTPRODUCT3) {
        s += "    r = vec4(clamp(" + OpExpr(st.colorOp, c0, c1, c2, "rgb", I) + ", 0.0, 1.0));\n";
      } else {
        s += "    r.rgb = " + OpExpr(st.colorOp, c0, c1, c2, "rgb", I) + ";\n";
        // With alpha disabled, alpha carries on from diffuse on the first stage and from current
        // after it.
        if (st.alphaOp == D3DTOP_DISABLE) {
          s += std::string("    r.a = ") + (first ? "diffuse.a" : "current.a") + ";\n";
        } else {
          const std::string x0 = ArgExpr(st.alphaArg0, I, first), x1 = ArgExpr(st.alphaArg1, I, first),
                            x2 = ArgExpr(st.alphaArg2, I, first);
          if (st.alphaOp == D3DTOP_DOTPRODUCT3)
            s += "    r.a = " + OpExpr(st.alphaOp, x0, x1, x2, "a", I) + ";\n";
          else
            s += "    r.a = " + OpExpr(st.alphaOp, x0, x1, x2, "a", I) + ";\n";
        }
      }
      // Each stage's clamped result goes to temp or current as resultArg asks.
      s += std::string("    ") + (st.resultArg == D3DTA_TEMP ? "temp" : "current") + " = clamp(r, 0.0, 1.0);\n  }\n";
    }
    if (k.specularAdd) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  }
  s += AlphaTest(k.alphaFunc);
  if (k.fog) {
    // Pixel fog from the eye depth (the clip w); vertex fog uses the interpolated factor.
    std::string f = "vFog";
    if (k.fogMode == D3DFOG_LINEAR)
      f = "clamp((uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-6), 0.0, 1.0)";
    else if (k.fogMode == D3DFOG_EXP)
      f = "exp(-uFogParams.z * d)";
    else if (k.fogMode == D3DFOG_EXP2)
      f = "exp(-(uFogParams.z * d) * (uFogParams.z * d))";
    // d is the reciprocal of gl_FragCoord.w, the clip w. Any fog mode other than linear, exp or
    // exp2 keeps the vertex's vFog. A factor of 1 leaves the colour unfogged, and 0 gives the fog
    // colour.
    s += "  { float d = 1.0 / gl_FragCoord.w;\n    current.rgb = mix(uFogColor.rgb, current.rgb, " + f + "); }\n";
  }
  s += "  fragColor = current;\n";
  // Full coverage within half a pixel of the line, falling to none a pixel further out.
  if (k.smoothLine) s += "  fragColor.a *= clamp(1.5 - abs(vLineDist), 0.0, 1.0);\n";
  s += "}\n";
  // The specular colour is passed on only when a stage reads it.
  const bool specular = s.find("specular", head) != std::string::npos;
  // vLineDist comes from the smooth-line geometry stage.
  s.insert(head, std::string(k.smoothLine ? "noperspective in float vLineDist;\n" : "") +
                     "void main() {\n  vec4 diffuse = vD0;\n" + (specular ? "  vec4 specular = vD1;\n" : "") +
                     "  vec4 current = vD0;\n  vec4 temp = vec4(0.0);\n");
  return s;
}

}  // namespace

std::string BuildFragmentShader(const FragmentKey& k, const std::string* psBody, VaryingMask* reads) {
  // The varyings block is taken from what main reads, and it is also returned through `reads` so
  // that the other stages can declare the same block.
  std::string main = BuildFragmentMain(k, psBody);
  const VaryingMask m = ReadsOf(main);
  if (reads) *reads = m;
  return "#version 330 core\n" + Varyings("in", k.flat, m) + main;
}

namespace {

// A geometry stage's copy of vertex i's varyings (the colours from `colourFrom`), with the
// wrapped components moved by whole turns to lie within half a turn of the first vertex's.
std::string CopyVaryings(const WrapKey& k, const VaryingMask& m, const std::string& colourFrom,
                         const std::string& indent) {
  // Fog and coordinates always come from vertex i, even when flat colours come from vertex 0. Wrap
  // example: coordinates 0.9 on vertex 0 and 0.1 on vertex i give 0.1 - round(-0.8) = 1.1, within
  // half a turn. Bit c of wrap[slot] selects component c.
  std::string s;
  if (m.diffuse || (!m.specular && !m.texCount && !m.fog)) s += indent + "vD0 = " + colourFrom + ".vD0;\n";
  if (m.specular) s += indent + "vD1 = " + colourFrom + ".vD1;\n";
  if (m.fog) s += indent + "vFog = gin[i].vFog;\n";
  if (m.texCount) s += indent + "vT = gin[i].vT;\n";
  const char* comp[] = {"x", "y", "z", "w"};
  if (k.primitive)
    for (int slot = 0; slot < static_cast<int>(m.texCount) && slot < kMaxStages; ++slot)
      for (int c = 0; c < 4; ++c)
        if ((k.wrap[slot] >> c) & 1) {
          const std::string v = "vT[" + N(slot) + "]." + comp[c];
          s += indent + v + " -= round(gin[i]." + v + " - gin[0]." + v + ");\n";
        }
  return s;
}

}  // namespace

std::string BuildWrapGeometryShader(const WrapKey& k, bool flat, const VaryingMask& m) {
  // A primitive of 2 means lines; any other value builds triangles. Positions pass through
  // unchanged.
  const bool lines = k.primitive == 2;
  std::string s = "#version 330 core\n";
  s += lines ? "layout(lines) in;\nlayout(line_strip, max_vertices = 2) out;\n"
             : "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n";
  s += Varyings("in", flat, m, " gin[]") + Varyings("out", flat, m);
  s += "void main() {\n  for (int i = 0; i < " + N(lines ? 2 : 3) + "; ++i) {\n";
  s += "    gl_Position = gl_in[i].gl_Position;\n    gl_PointSize = gl_in[i].gl_PointSize;\n";
  s += CopyVaryings(k, m, "gin[i]", "    ");
  s += "    EmitVertex();\n  }\n  EndPrimitive();\n}\n";
  return s;
}

std::string BuildSmoothLineGeometryShader(const WrapKey& k, bool flat, const VaryingMask& m) {
  std::string s = "#version 330 core\nlayout(lines) in;\nlayout(triangle_strip, max_vertices = 4) out;\n";
  s += Varyings("in", flat, m, " gin[]") + Varyings("out", flat, m);
  s += "noperspective out float vLineDist;\n" + DeclareUniforms({kUPixelAdjust});
  // A line with an endpoint at or behind w = 0 is dropped. Each end gets two corners 1.5 pixels to
  // either side, pushed half a pixel outward along the line, emitted as a two-triangle strip. The
  // offsets are converted back to clip units and scaled by w.
  s += R"(void main() {
  vec4 p[2] = vec4[2](gl_in[0].gl_Position, gl_in[1].gl_Position);
  if (p[0].w <= 0.0 || p[1].w <= 0.0) return;
  // uPixelAdjust is half a pixel in clip units: the quad is laid out in pixels.
  vec2 toPixels = 0.5 / uPixelAdjust;
  vec2 d = (p[1].xy / p[1].w - p[0].xy / p[0].w) * toPixels;
  float len = length(d);
  vec2 along = len > 0.0 ? d / len : vec2(1.0, 0.0);
  vec2 across = vec2(-along.y, along.x);
  for (int i = 0; i < 2; ++i) {
    for (int side = -1; side <= 1; side += 2) {
      vec2 off = across * (1.5 * float(side)) + along * (i == 0 ? -0.5 : 0.5);
      gl_Position = p[i] + vec4(off / toPixels * p[i].w, 0.0, 0.0);
      gl_PointSize = gl_in[i].gl_PointSize;
      vLineDist = 1.5 * float(side);
)";
  // Flat shading keeps the first vertex's colours, as the line would.
  const std::string colourFrom = flat ? "gin[0]" : "gin[i]";
  s += CopyVaryings(k, m, colourFrom, "      ");
  s += "      EmitVertex();\n    }\n  }\n  EndPrimitive();\n}\n";
  return s;
}

bool ParseShaderBlob(const DWORD* blob, std::size_t maxBytes, bool wantPixel, DWORD* version, std::string* body,
                     std::size_t* blobBytes) {
  // A blob is a version token whose top half must be the pixel or vertex marker, followed by
  // NUL-terminated GLSL padded to whole DWORDs. The NUL must lie within maxBytes - 4. Example: a
  // 5-character text gives 4 + 8 = 12 bytes. Outputs are written only on success.
  if (!blob || maxBytes < 8) return false;
  const DWORD v = blob[0];
  const DWORD kind = v & 0xFFFF0000u;
  if (kind != (wantPixel ? 0xFFFF0000u : 0xFFFE0000u)) return false;
  const char* text = reinterpret_cast<const char*>(blob + 1);
  const std::size_t limit = maxBytes - 4;
  const void* nul = std::memchr(text, 0, limit);
  if (!nul) return false;
  const std::size_t len = static_cast<const char*>(nul) - text;
  if (version) *version = v;
  if (body) body->assign(text, len);
  if (blobBytes) *blobBytes = 4 + ((len + 1 + 3) & ~static_cast<std::size_t>(3));
  return true;
}

namespace {
void Push(std::vector<std::uint32_t>& o, DWORD v) { o.push_back(v); }
}  // namespace

void AppendKey(std::vector<std::uint32_t>& o, const FixedVertexKey& k) {
  // The four material sources share one word at 4-bit spacing, so keys stay distinct while each
  // source is below 16.
  Push(o, (k.rhw << 0) | (k.normal << 1) | (k.psize << 2) | (k.diffuse << 3) | (k.specular << 4) |
              (k.lighting << 5) | (k.normalize << 6) | (k.localViewer << 7) | (k.specularEnable << 8) |
              (k.colorVertex << 9) | (k.pointScale << 10) | (k.fogFromSpecular << 11) | (k.rangeFog << 12) |
              (k.fogVertexMode << 16));
  Push(o, k.texCount);
  Push(o, k.diffuseSource | (k.ambientSource << 4) | (k.specularSource << 8) | (k.emissiveSource << 12));
  for (int i = 0; i < kMaxStages; ++i) {
    Push(o, k.texSize[i]);
    Push(o, k.texCoordIndex[i]);
    Push(o, k.texTransform[i]);
  }
  for (int i = 0; i < kMaxLights; ++i) Push(o, k.lightType[i]);
}

void AppendKey(std::vector<std::uint32_t>& o, const FragmentKey& k) {
  Push(o, k.stageCount);
  for (DWORD i = 0; i < kMaxStages; ++i) {
    const StageKey& s = k.stages[i];
    // Stages past stageCount are left out, except that a pixel shader's key keeps the first four,
    // which its program samples.
    if (i >= k.stageCount && !(k.pixelShader && i < 4)) break;
    for (DWORD v : {s.colorOp, s.colorArg0, s.colorArg1, s.colorArg2, s.alphaOp, s.alphaArg0, s.alphaArg1,
                    s.alphaArg2, s.resultArg, s.texType, s.coordSet, s.projectCount})
      Push(o, v);
  }
  Push(o, (k.specularAdd << 0) | (k.pointSprite << 1) | (k.fog << 2) | (k.flat << 3) | (k.smoothLine << 4));
  Push(o, k.alphaFunc);
  Push(o, k.fogMode);
  Push(o, k.pixelShader);
}

void AppendKey(std::vector<std::uint32_t>& o, const WrapKey& k) {
  Push(o, k.primitive);
  // A key without wrapping adds only the zero primitive word.
  if (!k.primitive) return;
  for (DWORD w : k.wrap) Push(o, w);
}

}  // namespace velmora::d3d8
