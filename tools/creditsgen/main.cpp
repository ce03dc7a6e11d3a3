// Writes the about box's credits movie: the program's name and its parts in device-font text
// fields that scroll up over a 320 x 240 stage, 24 frames a second, until the last line is gone.
//
// usage: creditsgen OUTPUT.swf
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kStageWidth = 320;
constexpr int kStageHeight = 240;
constexpr int kTwips = 20;
constexpr int kFrameRate = 24;
constexpr int kStepTwips = 30;  // 1.5 pixels a frame

const char* const kTitle = "Velmora";
const char* const kCredits[] = {
    "Live visual performance system",
    "",
    "- Main program -",
    "Velmora",
    "",
    "- Libraries -",
    "Direct3D toolkit",
    "Media I/O",
    "Engine core",
    "Plug-in manager",
    "",
    "- Plug-ins -",
    "Blur mixer",
    "Bump-mapped 3D model layer",
    "3D model layer",
    "Untextured 3D model layer",
    "Movie layer",
    "Flash layer",
    "Movie particle layer",
    "Panel layer",
    "Picture move layer",
    "Texture layer",
    "Texture light layer",
    "Landscape layer",
    "Dust layer",
    "Light ribbon layer",
    "Particle layer",
    "Background layer",
    "Fractal mountain layer",
    "Spike ball layer",
    "GBlob layer",
    "Rail layer",
    "GCube layer",
    "GWire layer",
    "Stack panel layer",
    "Light panel layer",
    "GWheel layer",
    "GGear layer",
    "Sound block layer",
    "Texture ring layer",
    "Stack rot layer",
    "GTunnel layer",
    "GKnot layer",
    "",
    "- Model converter -",
    "QmxConvert",
    "",
    "- Built on -",
    "Qt, Mesa, FFmpeg, SDL, Cairo",
    "",
    "",
    "Thank you for playing",
};

class Writer {
 public:
  void U8(uint32_t v) {
    Align();
    out.push_back(static_cast<uint8_t>(v));
  }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Str(const std::string& s) {
    Align();
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  void Put(const Bytes& b) {
    Align();
    out.insert(out.end(), b.begin(), b.end());
  }
  void Bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      m_cur = static_cast<uint8_t>((m_cur << 1) | ((v >> i) & 1));
      if (++m_bits == 8) Flush();
    }
  }
  void Align() {
    if (m_bits) {
      m_cur = static_cast<uint8_t>(m_cur << (8 - m_bits));
      Flush();
    }
  }
  Bytes out;

 private:
  void Flush() {
    out.push_back(m_cur);
    m_cur = 0;
    m_bits = 0;
  }
  uint8_t m_cur = 0;
  int m_bits = 0;
};

int SignedBits(int32_t v) {
  int n = 1;
  while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
  return n;
}

void Rect(Writer& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  int n = 1;
  for (int32_t v : {x0, x1, y0, y1}) n = std::max(n, SignedBits(v));
  w.Align();
  w.Bits(static_cast<uint32_t>(n), 5);
  for (int32_t v : {x0, x1, y0, y1}) w.Bits(static_cast<uint32_t>(v), n);
  w.Align();
}

// A matrix that only translates.
void Translate(Writer& w, int32_t x, int32_t y) {
  w.Align();
  w.Bits(0, 1);  // no scale
  w.Bits(0, 1);  // no rotation
  const int n = (x || y) ? std::max(SignedBits(x), SignedBits(y)) : 0;
  w.Bits(static_cast<uint32_t>(n), 5);
  w.Bits(static_cast<uint32_t>(x), n);
  w.Bits(static_cast<uint32_t>(y), n);
  w.Align();
}

Bytes Tag(uint16_t code, const Bytes& body) {
  Writer w;
  if (body.size() < 63) {
    w.U16(static_cast<uint32_t>(code << 6) | static_cast<uint32_t>(body.size()));
  } else {
    w.U16(static_cast<uint32_t>(code << 6) | 0x3F);
    w.U32(static_cast<uint32_t>(body.size()));
  }
  w.Put(body);
  return w.out;
}

// A font without outlines: its text is drawn with the system's sans-serif face.
Bytes DeviceFont(uint16_t id) {
  Writer w;
  w.U16(id);
  w.U8(0);  // no layout, narrow offsets and codes
  w.U8(1);  // Latin
  const std::string name = "_sans";
  w.U8(static_cast<uint32_t>(name.size()));
  for (char c : name) w.U8(static_cast<uint8_t>(c));
  w.U16(0);  // no glyphs
  return Tag(48, w.out);
}

// A centred, read-only, multi-line text field.
Bytes TextField(uint16_t id, uint16_t font, int heightTwips, int lines, uint8_t r, uint8_t g, uint8_t b,
                const std::string& text) {
  Writer w;
  w.U16(id);
  Rect(w, 0, kStageWidth * kTwips, 0, lines * heightTwips * 5 / 4 + heightTwips);
  w.U8(0x80 | 0x20 | 0x08 | 0x04 | 0x01);  // has text, multi-line, read-only, colour, font
  w.U8(0x20 | 0x10);                       // layout; not selectable
  w.U16(font);
  w.U16(static_cast<uint32_t>(heightTwips));
  w.U8(r);
  w.U8(g);
  w.U8(b);
  w.U8(255);
  w.U8(2);  // centred
  w.U16(0);
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<uint32_t>(heightTwips / 4));  // leading
  w.Str("");
  w.Str(text);
  return Tag(37, w.out);
}

Bytes Place(uint16_t depth, int character, int32_t x, int32_t y) {
  Writer w;
  w.U8(character >= 0 ? 0x06 : 0x05);  // matrix, and a character or a move
  w.U16(depth);
  if (character >= 0) w.U16(static_cast<uint32_t>(character));
  Translate(w, x, y);
  return Tag(26, w.out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: creditsgen OUTPUT.swf\n");
    return 2;
  }
  constexpr int kTitleHeight = 36 * kTwips;
  constexpr int kLineHeight = 14 * kTwips;
  std::string body;
  int lines = 0;
  for (const char* line : kCredits) {
    if (lines) body += '\r';
    body += line;
    ++lines;
  }
  const int titleSpan = kTitleHeight * 3 / 2;
  const int bodySpan = lines * kLineHeight * 5 / 4 + kLineHeight;
  // The title stands in the upper third at the start, so the box never opens on an empty stage.
  const int start = kStageHeight * kTwips / 3;
  const int travel = start + titleSpan + bodySpan;
  const int frames = travel / kStepTwips + 1;

  Bytes tags;
  auto add = [&tags](const Bytes& b) { tags.insert(tags.end(), b.begin(), b.end()); };
  add(Tag(9, {0x08, 0x10, 0x30}));  // background: deep blue
  add(DeviceFont(1));
  add(TextField(2, 1, kTitleHeight, 1, 0xFF, 0xFF, 0xFF, kTitle));
  add(TextField(3, 1, kLineHeight, lines, 0xC8, 0xD8, 0xFF, body));
  for (int f = 0; f < frames; ++f) {
    const int32_t top = start - f * kStepTwips;
    add(Place(1, f == 0 ? 2 : -1, 0, top));
    add(Place(2, f == 0 ? 3 : -1, 0, top + titleSpan));
    add(Tag(1, {}));  // show frame
  }

  Writer movie;
  Rect(movie, 0, kStageWidth * kTwips, 0, kStageHeight * kTwips);
  movie.U16(kFrameRate << 8);
  movie.U16(static_cast<uint32_t>(frames));
  movie.Put(tags);
  movie.Put(Tag(0, {}));
  Writer file;
  file.U8('F');
  file.U8('W');
  file.U8('S');
  file.U8(6);
  file.U32(static_cast<uint32_t>(8 + movie.out.size()));
  file.Put(movie.out);

  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.out.data()), static_cast<std::streamsize>(file.out.size()));
  if (!out) {
    std::fprintf(stderr, "creditsgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
