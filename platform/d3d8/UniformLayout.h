// The uniforms of the generated programs, declared once: the GLSL declarations are written from
// this table and the device looks the locations up by it, so a uniform's name, type and size
// live in one place.
#pragma once

#include <initializer_list>
#include <string>

#include "d3d8/ShaderGen.h"

namespace velmora::d3d8 {

enum UniformId : int {
  kUPixelAdjust,  // half a pixel in clip units, for Direct3D's pixel centres
  kUPointSize,
  kUPointRange,
  kUWorld,
  kUView,
  kUProj,
  kUNormalMat,
  kUViewport,
  kUTexMat,
  kUPointScale,
  kUFogParams,  // start, end, density
  kUMatDiffuse,
  kUMatAmbient,
  kUMatSpecular,
  kUMatEmissive,
  kUMatPower,
  kUAmbient,
  kULightDiffuse,
  kULightSpecular,
  kULightAmbient,
  kULightPos,
  kULightDir,
  kULightAtt,   // the three attenuation factors and the range
  kULightSpot,  // cosines of the half angles, and the falloff
  kUTFactor,
  kUAlphaRef,
  kUFogColor,
  kUVertexConstants,
  kUPixelConstants,
  kUniformCount
};

struct UniformInfo {
  const char* name;
  const char* type;
  int count;  // elements of an array; 0 for a single value
};

inline constexpr UniformInfo kUniformLayout[kUniformCount] = {
    {"uPixelAdjust", "vec2", 0},
    {"uPointSize", "float", 0},
    {"uPointRange", "vec2", 0},
    {"uWorld", "mat4", 0},
    {"uView", "mat4", 0},
    {"uProj", "mat4", 0},
    {"uNormalMat", "mat3", 0},
    {"uViewport", "vec4", 0},
    {"uTexMat", "mat4", kMaxStages},
    {"uPointScale", "vec4", 0},
    {"uFogParams", "vec3", 0},
    {"uMatDiffuse", "vec4", 0},
    {"uMatAmbient", "vec4", 0},
    {"uMatSpecular", "vec4", 0},
    {"uMatEmissive", "vec4", 0},
    {"uMatPower", "float", 0},
    {"uAmbient", "vec4", 0},
    {"uLightDiffuse", "vec4", kMaxLights},
    {"uLightSpecular", "vec4", kMaxLights},
    {"uLightAmbient", "vec4", kMaxLights},
    {"uLightPos", "vec3", kMaxLights},
    {"uLightDir", "vec3", kMaxLights},
    {"uLightAtt", "vec4", kMaxLights},
    {"uLightSpot", "vec3", kMaxLights},
    {"uTFactor", "vec4", 0},
    {"uAlphaRef", "float", 0},
    {"uFogColor", "vec4", 0},
    {"c", "vec4", kVertexConstants},
    // The vertex program may have its own c[]: the pixel constants go by another GL name.
    {"psConst", "vec4", kPixelConstants},
};

// "uniform <type> <name>[<count>];" lines for the given uniforms, in order.
std::string DeclareUniforms(std::initializer_list<UniformId> ids);
// The sampler of a texture stage: 2D textures and cube maps sit on separate samplers.
std::string SamplerName(int stage, bool cube);

}  // namespace velmora::d3d8
