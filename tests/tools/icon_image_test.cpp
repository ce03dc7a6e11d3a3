// The icon maker's own steps: the colours put into a palette, and the 8-bit file the plug-ins
// embed read back as the layer selector reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "DIBImage.h"
#include "IconImage.h"

namespace {

namespace fs = std::filesystem;

// A picture of `colours` distinct colours spread over its pixels.
RgbPicture Picture(int width, int height, int colours) {
  RgbPicture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    const int c = i % colours;
    picture.pixels.push_back(static_cast<std::uint32_t>((c * 37 % 256) << 16 | (c * 91 % 256) << 8 | (c * 13 % 256)));
  }
  return picture;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) d += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
  return d;
}

TEST(IconPalette, PicturesOfAtMost256ColoursKeepEveryColour) {
  for (int colours : {1, 2, 255, 256}) {
    SCOPED_TRACE(colours);
    const RgbPicture picture = Picture(32, 32, colours);
    const IconPicture icon = ToPalette(picture);
    ASSERT_EQ(icon.pixels.size(), picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
      ASSERT_EQ(icon.palette[icon.pixels[i]], picture.pixels[i]) << i;
  }
}

TEST(IconPalette, MoreColoursComeClose) {
  // 1024 colours, every pixel its own
  const RgbPicture picture = Picture(32, 32, 1024);
  const IconPicture icon = ToPalette(picture);
  long total = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) total += Distance(icon.palette[icon.pixels[i]], picture.pixels[i]);
  EXPECT_LT(total / static_cast<long>(picture.pixels.size()), 40);
  EXPECT_EQ(std::set<std::uint8_t>(icon.pixels.begin(), icon.pixels.end()).size(), 256u);
}

TEST(IconFile, ReadsBackAtItsSizeWithItsPixels) {
  // 30 rows of 30 pixels: rows padded to 32 bytes, written bottom-up
  for (const auto& [width, height] : {std::pair{32, 32}, std::pair{32, 30}, std::pair{30, 30}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const IconPicture icon = ToPalette(Picture(width, height, 200));
    const std::vector<std::uint8_t> bytes = EncodeBmp8(icon);
    const fs::path path = fs::temp_directory_path() / ("velmora_icon_test_" + std::to_string(::getpid()) + ".bmp");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CDIBImage image;
    ASSERT_TRUE(image.LoadFromFile(path.c_str()));
    fs::remove(path);
    EXPECT_EQ(image.GetWidth(), width);
    EXPECT_EQ(image.GetHeight(), height);
    EXPECT_EQ(image.GetBitCount(), 8);
    const int stride = (width + 3) & ~3;
    for (int y : {0, height - 1})
      for (int x : {0, width - 1}) {
        // the file's first row is the picture's bottom one
        const std::uint8_t index = image.GetBits()[(height - 1 - y) * stride + x];
        EXPECT_EQ(index, icon.pixels[y * width + x]) << x << "," << y;
        const RGBQUAD c = image.GetColorTable()[index];
        EXPECT_EQ(static_cast<std::uint32_t>(c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue), icon.palette[index]);
      }
  }
}

TEST(IconFile, EmptyPictureWritesNothing) { EXPECT_TRUE(EncodeBmp8(IconPicture{}).empty()); }

}  // namespace
