// Build-time tool: writes a shader blob (the 4-byte version token, the GLSL body, a NUL, NULs up
// to a multiple of 4) from a GLSL file. Usage: ShaderBlob <token in hex> <in.glsl> <out>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <version token hex> <in.glsl> <out>\n", argv[0]);
    return 2;
  }
  const std::uint32_t token = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 16));
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::string blob;
  for (int i = 0; i < 4; ++i) blob.push_back(static_cast<char>((token >> (8 * i)) & 0xFF));
  blob.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  do blob.push_back('\0');
  while (blob.size() % 4);
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
  return out ? 0 : 1;
}
