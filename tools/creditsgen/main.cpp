// Writes the about box's credits movie: the program's name and its parts in device-font text
// fields that scroll up over a 320 x 240 stage, 24 frames a second, until the last line is gone.
//
// usage: creditsgen OUTPUT.swf
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SwfFile.h"

namespace {

using swf::BitWriter;
using swf::Bytes;
using swf::Rect;
using swf::Tag;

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

// A font without outlines: its text is drawn with the system's sans-serif face.
Bytes DeviceFont(uint16_t id) {
  BitWriter w;
  w.U16(id);
  w.U8(0);  // no layout, narrow offsets and codes
  w.U8(1);  // Latin
  const std::string name = "_sans";
  w.U8(static_cast<uint32_t>(name.size()));
  for (char c : name) w.U8(static_cast<uint8_t>(c));
  w.U16(0);  // no glyphs
  return Tag(48, w.bytes);
}

// A centred, read-only, multi-line text field.
Bytes TextField(uint16_t id, uint16_t font, int heightTwips, int lines, uint8_t r, uint8_t g, uint8_t b,
                const std::string& text) {
  BitWriter w;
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
  return Tag(37, w.bytes);
}

// A place (or, with character < 0, a move) that only translates.
Bytes Place(int depth, int character, int32_t x, int32_t y) {
  swf::Matrix m;
  m.translateX = x;
  m.translateY = y;
  return swf::Place(depth, character, m);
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

  if (!swf::WriteFile(argv[1], swf::Movie(kStageWidth * kTwips, kStageHeight * kTwips, kFrameRate, frames, tags))) {
    std::fprintf(stderr, "creditsgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
