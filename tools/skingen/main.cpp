// Draws Skin/Skin.bmp: a 1024 x 768, 24-bit picture holding every piece the control panel
// blits from at its fixed place. The pieces are our own plain design: dark panels with light
// bevels, button strips of five cells (normal, hover, pressed, disabled, shape) and the media
// grid's 45 x 45 cells.
//
// usage: skingen <output.bmp>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Rgb {
  std::uint8_t r, g, b;
};

class Picture {
 public:
  Picture() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, Rgb{20, 22, 28}) {}

  void Fill(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (i >= 0 && j >= 0 && i < kWidth && j < kHeight) m_pixels[static_cast<std::size_t>(j) * kWidth + i] = c;
  }
  // A panel with a light top-left and a dark bottom-right edge.
  void Panel(int x, int y, int w, int h, Rgb face, bool sunken = false) {
    const Rgb light{static_cast<std::uint8_t>(face.r + 40), static_cast<std::uint8_t>(face.g + 40),
                    static_cast<std::uint8_t>(face.b + 48)};
    const Rgb dark{static_cast<std::uint8_t>(face.r / 2), static_cast<std::uint8_t>(face.g / 2),
                   static_cast<std::uint8_t>(face.b / 2)};
    Fill(x, y, w, h, face);
    Fill(x, y, w, 1, sunken ? dark : light);
    Fill(x, y, 1, h, sunken ? dark : light);
    Fill(x, y + h - 1, w, 1, sunken ? light : dark);
    Fill(x + w - 1, y, 1, h, sunken ? light : dark);
  }
  // Five cells of a button strip; the shape cell is black inside and white outside.
  void ButtonStrip(int x, int y, int w, int h) {
    const Rgb faces[4] = {{60, 66, 84}, {84, 96, 128}, {40, 44, 60}, {50, 50, 54}};
    for (int k = 0; k < 4; ++k) Panel(x + k * w, y, w, h, faces[k], k == 2);
    Fill(x + 4 * w, y, w, h, Rgb{255, 255, 255});
    Fill(x + 4 * w + 1, y + 1, w - 2, h - 2, Rgb{0, 0, 0});
  }

  bool Write(const char* path) const {
    const int rowBytes = (kWidth * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * kHeight;
    std::vector<std::uint8_t> file(54 + imageSize, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) {
      file[at] = static_cast<std::uint8_t>(v);
      file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* row = &file[54 + static_cast<std::size_t>(kHeight - 1 - y) * rowBytes];
      for (int x = 0; x < kWidth; ++x) {
        const Rgb& c = m_pixels[static_cast<std::size_t>(y) * kWidth + x];
        row[x * 3] = c.b;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.r;
      }
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
  }

 private:
  std::vector<Rgb> m_pixels;
};

void DrawSkin(Picture& p) {
  const Rgb panel{44, 48, 62};
  // Control pieces in the area the output window covers on screen.
  for (int row = 0; row < 12; ++row) p.ButtonStrip(0, 260 + row * 17, 26, 17);
  p.Panel(64, 355, 160, 26, panel, true);   // slider background
  p.Panel(64, 381, 160, 26, panel, true);   // check box background
  p.Panel(64, 433, 160, 22, panel, true);   // colour button background
  p.Panel(225, 427, 13, 12, Rgb{150, 160, 200});
  p.Panel(238, 427, 13, 12, Rgb{200, 210, 250});
  p.Fill(225, 355, 32, 54, Rgb{255, 0, 153});  // check-box sprites on the key colour
  p.Panel(229, 359, 12, 12, Rgb{70, 76, 96}, true);
  p.Panel(229, 385, 12, 12, Rgb{120, 200, 120});
  p.ButtonStrip(225, 439, 40, 16);
  p.ButtonStrip(0, 295, 13, 13);
  p.ButtonStrip(0, 308, 13, 13);
  p.Panel(65, 295, 17, 46, Rgb{90, 100, 130});
  p.Panel(82, 295, 17, 46, Rgb{130, 140, 180});

  // Take manager, public controller and scene select below the output window.
  p.Panel(0, 480, 320, 90, panel);
  p.Panel(320, 480, 320, 90, panel);
  p.Panel(0, 570, 640, 170, panel);
  for (int i = 0; i < 12; ++i) p.Panel(8 + i * 52, 600, 48, 40, Rgb{56, 62, 80}, true);

  // The tool window from x 640, drawn under a menu bar; its panes one below the other.
  p.Fill(640, 0, 250, 768, Rgb{30, 33, 44});
  p.Panel(640, 19, 250, 190, panel);
  p.Panel(640, 209, 250, 160, panel);
  p.Panel(640, 369, 250, 92, panel);
  p.Panel(640, 461, 250, 279, panel);
  // The media grid: 5 x 5 cells of 45 x 45 at a 47-pixel pitch from (648, 484).
  for (int cy = 0; cy < 5; ++cy)
    for (int cx = 0; cx < 5; ++cx) p.Panel(648 + cx * 47, 484 + cy * 47, 45, 45, Rgb{16, 18, 24}, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen <output.bmp>\n");
    return 2;
  }
  Picture picture;
  DrawSkin(picture);
  if (!picture.Write(argv[1])) {
    std::fprintf(stderr, "skingen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
