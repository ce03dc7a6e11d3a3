// GLSL programs generated from the device state that matters: the fixed-function vertex path,
// the programmable vertex path around a shader body, and the pixel path (texture-stage combiner
// or a pixel shader body). The keys say everything a program depends on, so programs are cached
// by them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/d3d8types.h"

namespace velmora::d3d8 {

constexpr int kMaxStages = 8;
constexpr int kMaxLights = 8;
constexpr int kVertexConstants = 96;
constexpr int kPixelConstants = 8;

// Fixed-function vertex processing, described by the inputs present and the states used.
struct FixedVertexKey {
  bool rhw = false;
  bool normal = false;
  bool psize = false;
  bool diffuse = false;
  bool specular = false;
  DWORD texCount = 0;
  DWORD texSize[kMaxStages] = {};  // components of each input coordinate set (1 to 4)
  bool lighting = false;
  bool normalize = false;
  bool localViewer = false;
  bool specularEnable = false;
  bool colorVertex = false;
  DWORD diffuseSource = 0, ambientSource = 0, specularSource = 0, emissiveSource = 0;
  DWORD lightType[kMaxLights] = {};  // 0 when the slot is off
  // Per output stage: the coordinate set or generation (TEXCOORDINDEX) and the transform flags.
  DWORD texCoordIndex[kMaxStages] = {};
  DWORD texTransform[kMaxStages] = {};
  bool pointScale = false;
  DWORD fogVertexMode = 0;     // D3DFOG_* computed per vertex, 0 when none
  bool fogFromSpecular = false;  // fog on without a mode: the specular alpha is the factor
  bool rangeFog = false;
};

struct StageKey {
  DWORD colorOp = D3DTOP_DISABLE, colorArg0 = 0, colorArg1 = 0, colorArg2 = 0;
  DWORD alphaOp = D3DTOP_DISABLE, alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
  DWORD resultArg = D3DTA_CURRENT;
  DWORD texType = 0;       // 0 none (reads white), 1 2D, 2 cube
  DWORD coordSet = 0;      // which interpolated coordinate set the stage samples
  DWORD projectCount = 0;  // divide by this component (1-based) when projected, else 0
};

struct FragmentKey {
  DWORD stageCount = 0;
  StageKey stages[kMaxStages];
  bool specularAdd = false;
  DWORD alphaFunc = 0;  // 0 when alpha test is off
  bool pointSprite = false;
  bool fog = false;
  DWORD fogMode = 0;  // D3DFOG_* computed per pixel from the depth, 0 to use the vertex factor
  DWORD pixelShader = 0;  // id of the pixel shader, 0 for the combiner
  bool flat = false;      // flat shading
  bool smoothLine = false;  // a line drawn with edge antialiasing: its coverage scales the alpha
};

// Cylindrical wrapping (D3DRS_WRAPn): per interpolated coordinate slot, the components (bit 0 u,
// bit 1 v, bit 2 w, bit 3 the fourth) that take the shorter way round between a primitive's
// vertices. It needs the whole primitive, so a geometry stage does it for lines and triangles.
struct WrapKey {
  DWORD primitive = 0;  // vertices per primitive (2 or 3); 0 when nothing is wrapped
  DWORD wrap[kMaxStages] = {};
};

// The varyings a pixel program reads: the vertex stage writes (and the rasterizer interpolates)
// only these. The default is all of them.
struct VaryingMask {
  bool diffuse = true;
  bool specular = true;
  bool fog = true;
  DWORD texCount = 8;  // coordinate slots 0 .. texCount - 1
};

// flat: colours are not interpolated (Direct3D's flat shading takes the first vertex's).
std::string BuildFixedVertexShader(const FixedVertexKey& key, bool flat = false, const VaryingMask& mask = {});
std::string BuildProgrammableVertexShader(const std::string& body, bool flat = false, const VaryingMask& mask = {});
// reads (when given) receives what the program reads, for the other stages of its program.
std::string BuildFragmentShader(const FragmentKey& key, const std::string* pixelShaderBody,
                                VaryingMask* reads = nullptr);
std::string BuildWrapGeometryShader(const WrapKey& key, bool flat, const VaryingMask& mask = {});
// Lines with edge antialiasing as quads a few pixels wide, whose pixels know their distance
// from the line (the pixel program turns it into coverage); wrapping as the key says.
std::string BuildSmoothLineGeometryShader(const WrapKey& key, bool flat, const VaryingMask& mask = {});

// Splits a shader blob (version token, then NUL-ended GLSL text) read from at most maxBytes.
// False when the version is not of the wanted kind or no NUL ends the text in time.
bool ParseShaderBlob(const DWORD* blob, std::size_t maxBytes, bool wantPixel, DWORD* version, std::string* body,
                     std::size_t* blobBytes);

void AppendKey(std::vector<std::uint32_t>& out, const FixedVertexKey& key);
void AppendKey(std::vector<std::uint32_t>& out, const FragmentKey& key);
void AppendKey(std::vector<std::uint32_t>& out, const WrapKey& key);

}  // namespace velmora::d3d8
