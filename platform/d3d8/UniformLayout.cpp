/*
 * Writes GLSL uniform declarations from the layout table and names the sampler of each texture
 * stage.
 */
#include "d3d8/UniformLayout.h"

namespace velmora::d3d8 {

std::string DeclareUniforms(std::initializer_list<UniformId> ids) {
  std::string s;
  for (UniformId id : ids) {
    const UniformInfo& u = kUniformLayout[id];
    s += std::string("uniform ") + u.type + " " + u.name;
    // A count of 0 marks a single value, so kUWorld gives "uniform mat4 uWorld;".
    if (u.count) s += "[" + std::to_string(u.count) + "]";
    s += ";\n";
  }
  return s;
}

// Stage 2 gives "s2" for a 2D texture and "sc2" for a cube map.
std::string SamplerName(int stage, bool cube) { return (cube ? "sc" : "s") + std::to_string(stage); }

}  // namespace velmora::d3d8
