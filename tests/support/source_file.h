// Files of the source tree read by tests, so that a test checks the shader or data the product
// really ships rather than a copy of it.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// The text of a file under the source tree, e.g. "plugins/SoftBlur_Mixer/shaders/ScanLine.psh.glsl".
inline std::string SourceFile(const std::string& relative) {
  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
