/*
 * Turns uncompressed movie bytes into an SWFMovie. ParseSWFMovie reads the header and hands the
 * tag stream to a Parser. The Parser's Tags loop cuts each tag off as its own bounded sub-stream,
 * then either records it as a display-list command of the current frame or passes it to
 * Definition, which decodes characters into the movie's dictionary. Sprites re-enter Tags with
 * their own timeline, so the command, element and pixel budgets held in the one Parser are spent
 * across the root and all sprites together. A malformed piece throws SWFFormatError, which
 * ParseSWFMovie turns into an error message and an emptied movie.
 */
#include "swf/SWFMovie.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <cstring>
#include <optional>

#include "win/cp932.h"
#include "win/workstop.h"

namespace swf {

namespace {

// Tag codes are the upper ten bits of each tag's 16-bit header. Only these codes are acted on; any
// other code is passed over by its length.
enum TagCode : uint16_t {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kPlaceObject = 4,
  kRemoveObject = 5,
  kDefineBits = 6,
  kJPEGTables = 8,
  kSetBackgroundColor = 9,
  kDefineFont = 10,
  kDefineText = 11,
  kDoAction = 12,
  kDefineFontInfo = 13,
  kDefineBitsLossless = 20,
  kDefineBitsJPEG2 = 21,
  kDefineShape2 = 22,
  kPlaceObject2 = 26,
  kRemoveObject2 = 28,
  kDefineShape3 = 32,
  kDefineText2 = 33,
  kDefineBitsJPEG3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineEditText = 37,
  kDefineSprite = 39,
  kDefineFont2 = 48,
  kDefineFontInfo2 = 62,
};

// Action code that holds the timeline at its frame; HasStop looks for it inside DoAction tags.
constexpr uint8_t kActionStop = 0x07;

class Parser {
 public:
  Parser(SWFMovie& movie) : m_movie(movie) {}

  // Reads tags until End or the end of the stream, gathering commands into frame and closing the
  // frame at each ShowFrame. inSprite is true for a sprite's own tags, which feed only its
  // timeline. Definition is not called for them, so a sprite nested in a sprite is passed over and
  // Tags recurses at most one level deep.
  void Tags(CSWFStream& s, SWFTimeline& timeline, bool inSprite) {
    SWFFrame frame;
    bool pending = false;  // commands after the last ShowFrame
    while (s.Remaining() > 0) {
      // A movie nobody wants any longer is given up between tags, as a broken one is.
      if (win::WorkStopped("swf tag")) throw SWFFormatError(kLoadStopped);
      if (s.Remaining() < 2) throw SWFFormatError("tag header cut short");
      uint16_t head = s.U16();
      // Example: header 0x06BF gives code 0x06BF >> 6 = 26 (PlaceObject2) and a length of 0x3F, so
      // a 32-bit length follows. Header 0x0040 is a ShowFrame of length 0.
      uint16_t code = head >> 6;
      uint32_t length = head & 0x3F;
      if (length == 0x3F) {
        if (s.Remaining() < 4) throw SWFFormatError("tag header cut short");
        length = s.U32();
      }
      // The length comes from the file, so it is checked before Sub; a tag can never reach beyond
      // the data.
      if (length > s.Remaining()) throw SWFFormatError("tag " + std::to_string(code) + " runs past the end of the movie");
      CSWFStream t = s.Sub(length);
      if (code == kEnd) break;
      // Frames and display commands from every timeline draw on one shared budget, since each
      // stored command costs far more memory than its tag.
      if (code == kShowFrame || code == kPlaceObject || code == kPlaceObject2 || code == kRemoveObject ||
          code == kRemoveObject2) {
        if (m_commandsLeft == 0) throw SWFFormatError("the movie holds too many frames and display commands");
        --m_commandsLeft;
      }
      switch (code) {
        case kShowFrame:
          // The finished frame is moved out and replaced by an empty one, so the next frame starts
          // with no commands and stop unset.
          timeline.frames.push_back(std::move(frame));
          frame = SWFFrame{};
          pending = false;
          continue;
        case kPlaceObject:
          frame.commands.push_back(PlaceObject(t));
          pending = true;
          continue;
        case kPlaceObject2:
          frame.commands.push_back(PlaceObject2(t));
          pending = true;
          continue;
        case kRemoveObject:
        case kRemoveObject2: {
          SWFPlaceCommand c;
          c.remove = true;
          // RemoveObject carries a character id before the depth. It is stepped over, because the
          // depth alone names what is removed.
          if (code == kRemoveObject) t.U16();
          c.depth = t.U16();
          frame.commands.push_back(c);
          pending = true;
          continue;
        }
        case kDoAction:
          if (HasStop(t)) frame.stop = true;
          pending = true;
          continue;
        default:
          break;
      }
      // Sprites hold only display-list tags; definitions inside them are not taken.
      if (!inSprite) Definition(code, t);
    }
    // Commands after the last ShowFrame still make a frame. A timeline with no frames gets one
    // empty frame, so no parsed timeline is left without frames.
    if (pending || timeline.frames.empty()) timeline.frames.push_back(std::move(frame));
  }

 private:
  // Bitmaps are refused before decoding once the movie's pixel budget would be exceeded.
  size_t PixelsLeft() const { return kMaxMoviePixels - m_pixels; }
  // The decoded pixels are charged here, after decoding. Each decoder was handed PixelsLeft() as
  // its limit beforehand.
  void DefineBitmap(uint16_t id, SWFBitmap&& bmp) {
    m_pixels += bmp.argb.size();
    Define(id, std::move(bmp));
  }

  void Define(uint16_t id, SWFCharacter&& c) {
    // The first definition of an id stands, as later ones would break what already refers to it.
    m_movie.dictionary.emplace(id, std::move(c));
  }

  // Strings of version 6 movies and later are kept as they are. Earlier ones are converted from
  // CP932 to UTF-8, and bytes that fail to convert are kept unchanged rather than dropped.
  std::string Text(const std::string& raw) const {
    if (m_movie.version >= 6) return raw;
    auto utf8 = win::Cp932ToUtf8(raw);
    return utf8 ? *utf8 : raw;
  }

  // Recognises the PNG file signature or a GIF header at the start of the image data.
  static bool IsOtherImage(const uint8_t* p, size_t n) {
    return (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) || (n >= 3 && std::memcmp(p, "GIF", 3) == 0);
  }

  void Definition(uint16_t code, CSWFStream& t) {
    switch (code) {
      case kDefineShape:
      case kDefineShape2:
      case kDefineShape3: {
        uint16_t id = t.U16();
        SWFRect bounds = t.Rect();
        // DefineShape, DefineShape2 and DefineShape3 map to shape versions 1 to 3. The element
        // budget is passed along and is shared with font glyphs and text records.
        SWFShape shape = ParseShape(t, code == kDefineShape ? 1 : code == kDefineShape2 ? 2 : 3, m_elementsLeft);
        shape.bounds = bounds;
        Define(id, std::move(shape));
        break;
      }
      case kSetBackgroundColor:
        m_movie.background = t.Rgb();
        break;
      case kJPEGTables:
        // Only the first JPEGTables tag is kept; later ones are ignored.
        if (!m_haveTables) {
          m_tables.assign(t.Data(), t.Data() + t.Size());
          m_haveTables = true;
        }
        break;
      case kDefineBits:
      case kDefineBitsJPEG2:
      case kDefineBitsJPEG3: {
        uint16_t id = t.U16();
        size_t imageSize = t.Remaining();
        if (code == kDefineBitsJPEG3) {
          // DefineBitsJPEG3 gives the JPEG's byte size first, and the bytes after the JPEG are a
          // zlib-compressed alpha plane.
          imageSize = t.U32();
          if (imageSize > t.Remaining()) throw SWFFormatError("JPEG size runs past its tag");
        }
        const uint8_t* image = t.Bytes(imageSize);
        if (IsOtherImage(image, imageSize)) break;  // PNG and GIF images of later players: not drawn
        SWFBitmap bmp;
        std::string error;
        // Only DefineBits images rely on the shared tables; the JPEG2 and JPEG3 forms carry their
        // own.
        bool tables = code == kDefineBits && m_haveTables;
        if (!DecodeJPEG(tables ? m_tables.data() : nullptr, tables ? m_tables.size() : 0, image, imageSize, bmp, error,
                        PixelsLeft()))
          throw SWFFormatError(error);
        if (code == kDefineBitsJPEG3 && t.Remaining() > 0) {
          // The alpha plane has one byte per decoded pixel, so exactly argb.size() bytes must
          // inflate. A shorter stream refuses the whole movie.
          std::vector<uint8_t> alpha(bmp.argb.size());
          if (const SWFRead read = InflateExactly(t.Data() + t.Pos(), t.Remaining(), alpha.data(), alpha.size());
              read != SWFRead::Whole)
            throw SWFFormatError(read == SWFRead::Stopped ? kLoadStopped : "JPEG alpha plane is broken or too short");
          ApplyAlpha(bmp, alpha.data());
        }
        DefineBitmap(id, std::move(bmp));
        break;
      }
      case kDefineBitsLossless:
      case kDefineBitsLossless2: {
        uint16_t id = t.U16();
        SWFBitmap bmp;
        std::string error;
        if (!DecodeLossless(t.Data() + t.Pos(), t.Remaining(), code == kDefineBitsLossless2, bmp, error, PixelsLeft()))
          throw SWFFormatError(error);
        DefineBitmap(id, std::move(bmp));
        break;
      }
      case kDefineFont:
        DefineFont(t);
        break;
      case kDefineFont2:
        DefineFont2(t);
        break;
      case kDefineFontInfo:
      case kDefineFontInfo2:
        DefineFontInfo(t, code == kDefineFontInfo2);
        break;
      case kDefineText:
      case kDefineText2:
        DefineText(t, code == kDefineText2);
        break;
      case kDefineEditText:
        DefineEditText(t);
        break;
      case kDefineSprite: {
        uint16_t id = t.U16();
        t.U16();  // frame count: the ShowFrame tags say how many there are
        SWFSprite sprite;
        Tags(t, sprite.timeline, true);
        Define(id, std::move(sprite));
        break;
      }
      default:
        break;  // tags this player does not draw
    }
  }

  // PlaceObject always names a character and a matrix. A colour transform is present only when
  // bytes remain in the tag.
  SWFPlaceCommand PlaceObject(CSWFStream& t) {
    SWFPlaceCommand c;
    c.hasCharacter = true;
    c.characterId = t.U16();
    c.depth = t.U16();
    c.hasMatrix = true;
    c.matrix = t.Matrix();
    if (t.Remaining() > 0) {
      c.hasColorTransform = true;
      c.colorTransform = t.ColorTransform(false);
    }
    return c;
  }

  SWFPlaceCommand PlaceObject2(CSWFStream& t) {
    SWFPlaceCommand c;
    // Flag bits are 0x01 move, 0x02 character, 0x04 matrix, 0x08 colour transform, 0x10 ratio,
    // 0x20 name and 0x40 clip depth. The fields after the depth follow in that bit order, and an
    // absent field takes no bytes.
    uint8_t flags = t.U8();
    c.depth = t.U16();
    c.move = flags & 0x01;
    c.hasCharacter = flags & 0x02;
    if (c.hasCharacter) c.characterId = t.U16();
    if (flags & 0x04) {
      c.hasMatrix = true;
      c.matrix = t.Matrix();
    }
    if (flags & 0x08) {
      c.hasColorTransform = true;
      c.colorTransform = t.ColorTransform(true);
    }
    if (flags & 0x10) t.U16();     // ratio: morph shapes are not drawn
    if (flags & 0x20) t.String();  // instance name
    if (flags & 0x40) c.clipDepth = t.U16();
    return c;  // clip actions are not run
  }

  // Walks the action records. Code 0 ends the list, and codes of 0x80 and above carry a 16-bit
  // length of data that is skipped. A Stop anywhere in the list marks the frame.
  static bool HasStop(CSWFStream& t) {
    bool stop = false;
    while (t.Remaining() > 0) {
      uint8_t action = t.U8();
      if (action == 0) break;
      if (action == kActionStop) stop = true;
      if (action >= 0x80) t.Skip(t.U16());
    }
    return stop;
  }

  // Each glyph runs from its offset to the next offset, and the last glyph runs to end; offsets
  // count from the table's start. Example: offsets {6, 20} with end 50 give glyphs over bytes
  // 6..20 and 20..50.
  std::vector<SWFShape> Glyphs(CSWFStream& table, const std::vector<uint32_t>& offsets, uint32_t end) {
    std::vector<SWFShape> glyphs;
    for (size_t i = 0; i < offsets.size(); ++i) {
      uint32_t from = offsets[i], to = i + 1 < offsets.size() ? offsets[i + 1] : end;
      if (from > to || to > table.Size()) throw SWFFormatError("font glyph offsets are out of order or range");
      CSWFStream g(table.Data() + from, to - from);
      glyphs.push_back(ParseShape(g, 0, m_elementsLeft));
    }
    return glyphs;
  }

  // The first offset also gives the size of the offset table, at two bytes per glyph. Example: a
  // first offset of 6 means 3 glyphs, whose other offsets are the next two 16-bit values. A table
  // under two bytes makes a font with no glyphs, and a first offset of 0 or 1 is refused.
  void DefineFont(CSWFStream& t) {
    uint16_t id = t.U16();
    SWFFont font;
    CSWFStream table(t.Data() + t.Pos(), t.Remaining());
    if (table.Size() >= 2) {
      uint16_t first = table.U16();
      size_t n = first / 2;
      if (n == 0 || first > table.Size()) throw SWFFormatError("font offset table is out of range");
      std::vector<uint32_t> offsets{first};
      for (size_t i = 1; i < n; ++i) offsets.push_back(table.U16());
      font.glyphs = Glyphs(table, offsets, static_cast<uint32_t>(table.Size()));
    }
    Define(id, std::move(font));
  }

  // Reads the flags, the name, n glyph offsets and then the code table offset, all offsets
  // counting from the start of the offset table. Glyphs end where the code table begins. The code
  // table holds n codes. When flag 0x80 is set, the layout metrics and n advances follow, and any
  // layout data after the advances is not read.
  void DefineFont2(CSWFStream& t) {
    uint16_t id = t.U16();
    SWFFont font;
    uint8_t flags = t.U8();
    t.U8();  // language
    uint8_t nameLength = t.U8();
    const uint8_t* name = t.Bytes(nameLength);
    std::string raw(reinterpret_cast<const char*>(name), nameLength);
    if (!raw.empty() && raw.back() == '\0') raw.pop_back();
    font.name = Text(raw);
    font.shiftJIS = flags & 0x40;
    bool wideOffsets = flags & 0x08, wideCodes = flags & 0x04;
    font.hasLayout = flags & 0x80;
    uint16_t n = t.U16();
    CSWFStream table(t.Data() + t.Pos(), t.Remaining());
    std::vector<uint32_t> offsets;
    for (uint16_t i = 0; i < n; ++i) offsets.push_back(wideOffsets ? table.U32() : table.U16());
    // A font with no glyphs may end before the code table offset; it is then defined with no
    // glyphs or codes.
    if (n == 0 && table.Remaining() < (wideOffsets ? 4u : 2u)) {
      Define(id, std::move(font));
      return;
    }
    uint32_t codeTable = wideOffsets ? table.U32() : table.U16();
    font.glyphs = Glyphs(table, offsets, codeTable);
    table.Seek(codeTable);
    for (uint16_t i = 0; i < n; ++i) font.codes.push_back(wideCodes ? table.U16() : table.U8());
    if (font.hasLayout) {
      font.ascent = table.U16();
      font.descent = table.U16();
      font.leading = table.S16();
      for (uint16_t i = 0; i < n; ++i) font.advances.push_back(table.S16());
    }
    Define(id, std::move(font));
  }

  // Adds a name and character codes to a font defined earlier, one code per glyph already parsed.
  // Codes are 16 bits wide for DefineFontInfo2 or when flag 0x01 is set, and 8 bits otherwise.
  void DefineFontInfo(CSWFStream& t, bool second) {
    uint16_t id = t.U16();
    uint8_t nameLength = t.U8();
    std::string raw(reinterpret_cast<const char*>(t.Bytes(nameLength)), nameLength);
    uint8_t flags = t.U8();
    if (second) t.U8();  // language
    auto it = m_movie.dictionary.find(id);
    SWFFont* font = it == m_movie.dictionary.end() ? nullptr : std::get_if<SWFFont>(&it->second);
    if (!font) return;  // information for a font never defined
    bool wide = second || (flags & 0x01);
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < font->glyphs.size(); ++i) codes.push_back(wide ? t.U16() : t.U8());
    if (!raw.empty() && raw.back() == '\0') raw.pop_back();
    font->name = Text(raw);
    // The Shift-JIS flag is read only from the first form; DefineFontInfo2 always clears it.
    font->shiftJIS = !second && (flags & 0x10);
    font->codes = std::move(codes);
  }

  void DefineText(CSWFStream& t, bool withAlpha) {
    uint16_t id = t.U16();
    SWFText text;
    text.bounds = t.Rect();
    text.matrix = t.Matrix();
    // Bit widths of each glyph's index and advance; widths above 32 would not fit the 32-bit
    // fields.
    int glyphBits = t.U8(), advanceBits = t.U8();
    if (glyphBits > 32 || advanceBits > 32) throw SWFFormatError("text glyph fields are too wide");
    // state carries the font, colour, position and height from one record to the next; each flag
    // byte overrides only what it names.
    SWFTextRecord state;
    for (;;) {
      uint8_t flags = t.U8();
      if (flags == 0) break;
      // Flag 0x08 means both a font id here and a height after the offsets, in that order in the
      // data.
      if (flags & 0x08) state.fontId = t.U16();
      if (flags & 0x04) state.color = withAlpha ? t.Rgba() : t.Rgb();
      if (flags & 0x01) state.x = t.S16();
      if (flags & 0x02) state.y = t.S16();
      if (flags & 0x08) state.height = t.U16();
      SWFTextRecord record = state;
      uint8_t count = t.U8();
      // The record and each of its glyphs are charged against the element budget that shapes and
      // glyph outlines also draw on.
      SpendElements(m_elementsLeft, 1 + count);
      for (uint8_t i = 0; i < count; ++i) {
        SWFTextGlyph g;
        g.index = t.UB(glyphBits);
        g.advance = t.SB(advanceBits);
        record.glyphs.push_back(g);
      }
      // Glyph entries are bit-packed, so the next record's flag byte starts on a byte boundary.
      t.Align();
      // A record without an x offset continues where the previous one ended; advances of up to
      // 32 bits each add up beyond any position, so the sum stops at the ends of the range.
      int64_t x = state.x;
      for (const auto& g : record.glyphs)
        x = std::clamp<int64_t>(x + g.advance, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      // Example: an x of 2147483600 plus an advance of 100 stops at 2147483647.
      state.x = static_cast<int32_t>(x);
      text.records.push_back(std::move(record));
    }
    Define(id, std::move(text));
  }

  // The two flag bytes decide which optional fields follow. The font class name and the maximum
  // length are read only to step over them. The height is present when either a font id or a font
  // class is.
  void DefineEditText(CSWFStream& t) {
    uint16_t id = t.U16();
    SWFEditText e;
    e.bounds = t.Rect();
    uint8_t f1 = t.U8(), f2 = t.U8();
    bool hasText = f1 & 0x80;
    e.wordWrap = f1 & 0x40;
    e.multiline = f1 & 0x20;
    e.password = f1 & 0x10;
    bool hasColor = f1 & 0x04, hasMaxLength = f1 & 0x02;
    e.hasFont = f1 & 0x01;
    bool hasFontClass = f2 & 0x80, hasLayout = f2 & 0x20;
    e.border = f2 & 0x08;
    e.html = f2 & 0x02;
    e.useOutlines = f2 & 0x01;
    if (e.hasFont) e.fontId = t.U16();
    if (hasFontClass) t.String();
    if (e.hasFont || hasFontClass) e.height = t.U16();
    if (hasColor) e.color = t.Rgba();
    if (hasMaxLength) t.U16();
    if (hasLayout) {
      e.align = t.U8();
      e.leftMargin = t.U16();
      e.rightMargin = t.U16();
      e.indent = t.U16();
      e.leading = t.S16();
    }
    // The variable name is always present; the initial text is present only when flag 0x80 of the
    // first byte is set.
    e.variable = Text(t.String());
    if (hasText) e.initialText = Text(t.String());
    Define(id, std::move(e));
  }

  SWFMovie& m_movie;
  // Bytes of the first JPEGTables tag, used by later DefineBits images.
  std::vector<uint8_t> m_tables;
  bool m_haveTables = false;
  size_t m_pixels = 0;  // decoded bitmap pixels so far
  // Budgets spent by every timeline of the movie through this one Parser; running out of commands
  // refuses the movie.
  size_t m_elementsLeft = kMaxMovieElements;
  size_t m_commandsLeft = kMaxMovieCommands;
};

}  // namespace

// movie is reset first, so nothing from an earlier parse remains. It is reset again on each
// failure, so the caller finds it empty.
bool ParseSWFMovie(const SWFFileData& file, SWFMovie& movie, std::string& error) {
  movie = SWFMovie{};
  movie.version = file.version;
  try {
    CSWFStream s(file.bytes.data(), file.bytes.size());
    // The eight header bytes (signature, version and length) are skipped; the version is taken
    // from file instead.
    s.Skip(8);
    movie.frameRect = s.Rect();
    movie.frameRate = s.U16();
    movie.headerFrameCount = s.U16();
    Parser p(movie);
    p.Tags(s, movie.root, false);
  } catch (const SWFFormatError& e) {
    error = e.what();
    movie = SWFMovie{};
    return false;
  } catch (const std::bad_alloc&) {
    error = "movie too large for memory";
    movie = SWFMovie{};
    return false;
  }
  return true;
}

}  // namespace swf
