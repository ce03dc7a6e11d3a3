// icongen NAME WIDTH HEIGHT OUTPUT: writes the icon of the plug-in NAME as an 8-bit .bmp file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "IconPainter.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: icongen NAME WIDTH HEIGHT OUTPUT\n";
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const auto bytes = EncodeBmp8(PaintIcon(argv[1], width, height));
  if (bytes.empty()) {
    std::cerr << "icongen: sides must be 1 to 256 pixels, not " << argv[2] << " x " << argv[3] << "\n";
    return 1;
  }
  // through a temporary file, so a failed write never leaves half an icon behind
  const std::string temp = std::string(argv[4]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << "icongen: cannot write " << temp << "\n";
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[4]) != 0) {
    std::cerr << "icongen: cannot write " << argv[4] << "\n";
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
