// The generated programs declare their uniforms from the one layout table: every uniform line
// of every kind of program names a table entry with the table's type and size (or a stage
// sampler), so a uniform typed by hand in a program shows here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "d3d8/UniformLayout.h"

namespace velmora::d3d8 {
namespace {

std::vector<std::string> UniformLines(const std::string& source) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("uniform ", 0) == 0) lines.push_back(line);
  return lines;
}

bool FromTable(const std::string& line) {
  for (const UniformInfo& u : kUniformLayout) {
    std::string want = std::string("uniform ") + u.type + " " + u.name;
    if (u.count) want += "[" + std::to_string(u.count) + "]";
    if (line == want + ";") return true;
  }
  for (int s = 0; s < kMaxStages; ++s)
    if (line == "uniform sampler2D " + SamplerName(s, false) + ";" ||
        line == "uniform samplerCube " + SamplerName(s, true) + ";")
      return true;
  return false;
}

TEST(UniformLayoutTest, EveryProgramDeclaresItsUniformsFromTheTable) {
  FixedVertexKey lit;
  lit.normal = true;
  lit.lighting = true;
  lit.specularEnable = true;
  lit.lightType[0] = D3DLIGHT_SPOT;
  lit.texCount = 1;
  lit.texTransform[0] = 2;
  lit.pointScale = true;
  lit.fogVertexMode = D3DFOG_LINEAR;
  FragmentKey combiner;
  combiner.stageCount = 2;
  combiner.stages[0] = {D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0,
                        D3DTA_CURRENT, 1, 0, 0};
  combiner.stages[1] = {D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, 0, 0, 0, D3DTA_CURRENT, 2, 1, 0};
  combiner.alphaFunc = D3DCMP_GREATER;
  combiner.fog = true;
  FragmentKey shader;
  shader.pixelShader = 1;
  const std::string psBody = "void main() { r0 = t0 * c[1]; }";
  WrapKey wrap;
  wrap.primitive = 2;
  wrap.wrap[0] = 1;
  const struct {
    const char* what;
    std::string source;
    std::size_t atLeast;  // uniforms the program must declare at all
  } programs[] = {
      {"fixed vertex", BuildFixedVertexShader(lit), 20},
      {"programmable vertex", BuildProgrammableVertexShader("void main() { oPos = c[0]; }"), 4},
      {"combiner", BuildFragmentShader(combiner, nullptr), 6},
      {"pixel shader", BuildFragmentShader(shader, &psBody), 9},
      {"smooth line", BuildSmoothLineGeometryShader(wrap, false), 1},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.what);
    const auto lines = UniformLines(p.source);
    EXPECT_GE(lines.size(), p.atLeast);
    for (const std::string& line : lines) EXPECT_TRUE(FromTable(line)) << line;
  }
}

}  // namespace
}  // namespace velmora::d3d8
