// A movie parsed from its tags: the header, the character dictionary and the timelines of the
// root and of every sprite. Everything is checked against the data while parsing; a file that
// does not hold together is refused as a whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "swf/SWFBitmap.h"
#include "swf/SWFFile.h"
#include "swf/SWFShape.h"
#include "swf/SWFStream.h"

namespace swf {

struct SWFFont {
  std::string name;  // UTF-8
  std::vector<SWFShape> glyphs;  // in a 1024-unit em square
  std::vector<uint16_t> codes;   // character code of each glyph (Unicode, or CP932 when shiftJIS)
  bool shiftJIS = false;
  bool hasLayout = false;
  double ascent = 0, descent = 0, leading = 0;  // em units
  std::vector<double> advances;                 // em units, with the layout
};

struct SWFTextGlyph {
  uint32_t index = 0;
  int32_t advance = 0;  // twips
};

struct SWFTextRecord {
  uint16_t fontId = 0;
  SWFColor color;
  int32_t x = 0, y = 0;  // twips, start of the record
  uint16_t height = 0;   // twips
  std::vector<SWFTextGlyph> glyphs;
};

struct SWFText {
  SWFRect bounds;
  SWFMatrix matrix;
  std::vector<SWFTextRecord> records;
};

struct SWFEditText {
  SWFRect bounds;
  bool wordWrap = false, multiline = false, password = false, border = false, html = false;
  bool useOutlines = false;
  bool hasFont = false;
  uint16_t fontId = 0;
  uint16_t height = 240;  // twips
  SWFColor color{0, 0, 0, 255};
  int align = 0;  // 0 left, 1 right, 2 centre, 3 justify (drawn left)
  int32_t leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
  std::string variable;     // bound variable name, UTF-8
  std::string initialText;  // UTF-8
};

// One display-list command of a frame.
struct SWFPlaceCommand {
  bool remove = false;
  uint16_t depth = 0;
  bool move = false;  // change or replace what stands at depth
  bool hasCharacter = false;
  uint16_t characterId = 0;
  bool hasMatrix = false;
  SWFMatrix matrix;
  bool hasColorTransform = false;
  SWFColorTransform colorTransform;
  uint16_t clipDepth = 0;  // non-zero: a mask layer
};

struct SWFFrame {
  std::vector<SWFPlaceCommand> commands;
  bool stop = false;  // the frame's actions hold the timeline here
};

struct SWFTimeline {
  std::vector<SWFFrame> frames;  // never empty once parsed
};

struct SWFSprite {
  SWFTimeline timeline;
};

using SWFCharacter = std::variant<SWFShape, SWFBitmap, SWFFont, SWFText, SWFEditText, SWFSprite>;

struct SWFMovie {
  uint8_t version = 0;
  SWFRect frameRect;
  uint16_t frameRate = 0;  // 8.8 fixed point
  uint16_t headerFrameCount = 0;
  SWFColor background{255, 255, 255, 255};
  std::map<uint16_t, SWFCharacter> dictionary;
  SWFTimeline root;

  const SWFCharacter* Find(uint16_t id) const {
    auto it = dictionary.find(id);
    return it == dictionary.end() ? nullptr : &it->second;
  }
};

// Frames and display-list commands of all timelines together; each takes far more memory than
// the few bytes of its tag.
constexpr size_t kMaxMovieCommands = 1'000'000;

// Parses uncompressed movie bytes (header included). False with a message for a broken movie,
// and with kLoadStopped when the thread's stop (win::WorkStopped) ended the parse; the movie is
// then empty.
bool ParseSWFMovie(const SWFFileData& file, SWFMovie& movie, std::string& error);

}  // namespace swf
