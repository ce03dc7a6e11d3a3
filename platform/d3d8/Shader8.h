// Vertex and pixel shaders as the device keeps them: what the application gave, and the GLSL
// body and vertex inputs the programs are built from.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

struct VertexElement {
  DWORD reg = 0;
  DWORD stream = 0;
  DWORD type = 0;
  DWORD offset = 0;
};

struct VertexShader8 {
  UINT id = 0;
  std::vector<DWORD> declaration;  // as given, up to and with the end token
  std::vector<DWORD> function;     // the blob as given
  std::vector<VertexElement> elements;
  std::vector<std::pair<DWORD, std::array<float, 4>>> constants;  // loads from the declaration
  std::string body;                // GLSL body; empty for fixed-function processing
};

struct PixelShader8 {
  UINT id = 0;
  std::vector<DWORD> function;
  std::string body;
};

}  // namespace velmora::d3d8
