// Untrusted files: truncated and lying movies are refused as a whole, never read past their end.
#include <filesystem>

#include "swf_test_util.h"

using namespace swftest;

namespace {

// Removes the movies the tests wrote once the program ends.
class TempFolder : public ::testing::Environment {
 public:
  // Runs once after all tests and deletes the folder under the temp directory named after this
  // process id; the error_code form ignores failures.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("velmora_swf_" + std::to_string(::getpid())), ec);
  }
};
// Registering during static initialisation puts the environment in place before any test runs;
// googletest takes ownership of it.
[[maybe_unused]] auto* const kTempFolder = ::testing::AddGlobalTestEnvironment(new TempFolder);

const Color kRed{255, 0, 0};

// A small well-formed movie: one red 40 by 40 rectangle placed and shown in one frame, optionally
// compressed.
Bytes Good(bool compressed = false) {
  return Movie(Join({RectShape(1, 0, 0, 40, 40, kRed), PlaceNew(1, 1), ShowFrame()}), compressed);
}

// Overwrites the four header bytes at offset 4 with the length, low byte first, so 0x12345678
// becomes 78 56 34 12.
Bytes WithLength(Bytes movie, uint32_t length) {
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return movie;
}

// Drops the last drop bytes; drop must not exceed the size.
Bytes Cut(Bytes movie, size_t drop) {
  movie.resize(movie.size() - drop);
  return movie;
}

Bytes ShapeWithMissingStyle() {
  ShapeWriter s(1);
  s.Solid(kRed);
  s.Rectangle(0, 0, 800, 800, 3);  // only style 1 exists
  return Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()}));
}

// The header claims w by h pixels, but only 64 bytes of pixel data follow.
Bytes LosslessLying(uint16_t w, uint16_t h) {
  return Movie(DefineBitsLossless(1, false, 5, w, h, Bytes(4 * 16, 0xAA)));
}

Bytes FontWithOffsetPastEnd() {
  BitWriter b;
  b.U16(1);
  b.U8(0);
  b.U8(0);
  b.U8(0);
  b.U16(1);     // one glyph
  b.U16(4);     // its offset
  b.U16(4000);  // code table far past the tag
  b.U8(0);
  return Movie(Tag(48, b.out));
}

// Bounds 0 to 100 and an identity matrix, followed by fields that the case name calls too wide.
Bytes TextWithWideGlyphFields() {
  BitWriter b;
  b.U16(2);
  Rect(b, 0, 100, 0, 100);
  WriteMatrix(b, {});
  b.U8(40);
  b.U8(8);
  b.U8(0);
  return Movie(Tag(11, b.out));
}

// A record nested in the sprite claims 30 bytes while only three follow, so it runs past the
// sprite's own end.
Bytes SpriteWithTagPastItsEnd() {
  BitWriter inner;
  inner.U16(static_cast<uint16_t>((26 << 6) | 30));  // a PlaceObject2 of 30 bytes, 3 present
  inner.U8(0x02);
  inner.U16(1);
  BitWriter b;
  b.U16(10);
  b.U16(1);
  b.Put(inner.out);
  return Movie(Join({Tag(39, b.out), ShowFrame(), ShowFrame(), ShowFrame()}));
}

struct BrokenCase {
  const char* name;
  Bytes bytes;
};

TEST(BrokenMovies, AreRefusedWithAReason) {
  Bytes corruptJpeg{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
  BitWriter longTag;
  // The length field with all six bits set is followed by a 32-bit length of 0x7FFFFFF0, far
  // longer than the file.
  longTag.U16(static_cast<uint16_t>((2 << 6) | 0x3F));
  longTag.U32(0x7FFFFFF0u);
  BitWriter editText;  // a variable name without its end
  editText.U16(2);
  Rect(editText, 0, 100, 0, 100);
  editText.U8(0);
  editText.U8(0);
  // The name's bytes stop at the tag end without a terminator.
  editText.U8('a');
  const BrokenCase cases[] = {
      {"empty", {}},
      {"header_only_partly", {'F', 'W', 'S', 6, 20}},
      {"not_a_movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
      {"plain_truncated", Cut(Good(), 7)},
      {"plain_length_lies_longer", WithLength(Good(), static_cast<uint32_t>(Good().size() + 100))},
      {"compressed_truncated", Cut(Good(true), 6)},
      {"compressed_length_lies_longer", WithLength(Good(true), static_cast<uint32_t>(Good().size() + 100))},
      {"length_beyond_any_movie", WithLength(Good(), 0xFFFFFFF0u)},
      {"length_too_small", WithLength(Good(), 9)},
      {"tag_longer_than_file", Movie(longTag.out)},
      {"shape_uses_missing_style", ShapeWithMissingStyle()},
      {"lossless_data_shorter_than_size", LosslessLying(64, 64)},
      {"lossless_absurd_size", LosslessLying(65535, 65535)},
      {"jpeg_without_image_data", Movie(JpegTag(21, 1, corruptJpeg))},
      {"font_offsets_past_tag", FontWithOffsetPastEnd()},
      {"text_glyph_fields_too_wide", TextWithWideGlyphFields()},
      {"action_record_past_tag", Movie(Tag(12, {0x96, 0xFF, 0x00, 0x01}))},
      {"sprite_tag_past_sprite", SpriteWithTagPastItsEnd()},
      {"text_field_name_unterminated", Movie(Tag(37, editText.out))},
  };
  // Every case must fail as a whole: a negative frame count, a non-empty reason, and painting
  // refused.
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    CShockwaveFlash f;
    f.SetMovie(Save(std::string(c.name) + ".swf", c.bytes).c_str());
    EXPECT_LT(f.GetTotalFrames(), 0);
    EXPECT_FALSE(f.GetLoadError().empty());
    Canvas canvas(8, 8);
    EXPECT_FALSE(canvas.PaintFrom(f));
  }
}

TEST(BrokenMovies, MissingFileIsRefusedAndABadLoadDropsTheOldMovie) {
  CShockwaveFlash f;
  f.SetMovie("/nonexistent/velmora/movie.swf");
  // A file that cannot be opened gives exactly -1 and a reason saying so.
  EXPECT_EQ(f.GetTotalFrames(), -1);
  EXPECT_NE(f.GetLoadError().find("cannot open"), std::string::npos);
  Load(f, "good.swf", Good());
  // Loading a bad movie after a good one must leave no movie at all, not the old one.
  f.SetMovie(Save("bad.swf", Cut(Good(), 3)).c_str());
  EXPECT_LT(f.GetTotalFrames(), 0);
  EXPECT_LT(f.CurrentFrame(), 0);
  f.Forward();  // harmless without a movie
  f.GotoFrame(3);
}

TEST(BrokenMovies, BytesAfterTheStatedLengthAreIgnored) {
  // The fifty bytes after the movie's stated length must not be read as tags.
  Bytes movie = Join({Good(), Bytes(50, 0xEE)});
  Canvas c = Painted("trailing.swf", movie);
  EXPECT_TRUE(Near(c.At(20, 20), 0xFF0000));
}

TEST(BrokenMovies, ImagesOfLaterPlayersAreSkippedNotFatal) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  // The tag holds PNG bytes: the image is skipped, the movie still loads, and the bitmap area
  // paints white.
  Canvas c = Painted("png_in_jpeg_tag.swf", Movie(Join({JpegTag(21, 1, png), BitmapRect(2, 1, 0, 0, 80, 80, 40), PlaceNew(2, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(20, 20), kWhite));
}

}  // namespace

namespace {

TEST(BrokenMovies, BitmapsTooLargeTogetherAreRefused) {
  // each bitmap is allowed on its own; three of the largest are not
  const Bytes pixels(4096u * 4096u * 4u, 0);
  // Each bitmap is 4096 × 4096 × 4 = 67,108,864 bytes unpacked, about 201 million for three, while
  // the uniform pixels compress to a small tag.
  const Bytes packed = Compress(pixels);
  Bytes tags;
  for (uint16_t id = 1; id <= 3; ++id) {
    BitWriter b;
    b.U16(id);
    b.U8(5);
    b.U16(4096);
    b.U16(4096);
    b.Put(packed);
    tags = Join({tags, Tag(36, b.out)});
  }
  CShockwaveFlash f;
  f.SetMovie(Save("many_large_bitmaps.swf", Movie(tags)).c_str());
  EXPECT_LT(f.GetTotalFrames(), 0);
  // The reason must say the total is out of range.
  EXPECT_NE(f.GetLoadError().find("out of range"), std::string::npos) << f.GetLoadError();
}

}  // namespace

namespace {

// Few bytes of file that would make far more bytes of memory are bounded per movie.
TEST(BrokenMovies, MoviesMadeOfCountlessTinyRecordsAreRefused) {
  // two bytes a frame
  Bytes frames;
  // Reserves room for the 2,000,002 bytes so the loop does not keep reallocating.
  frames.reserve(2'000'010);
  // 1,000,001 records of two bytes each.
  for (int i = 0; i < 1'000'001; ++i) {
    frames.push_back(0x40);
    frames.push_back(0x00);
  }
  // ten bits an edge: four vertical edges in five bytes
  BitWriter edges;
  for (int i = 0; i < 4; ++i) {
    edges.UB(0b11, 2);
    edges.UB(0, 4);
    edges.UB(0b01, 2);
    edges.SB(1, 2);
  }
  // Four edges take 40 bits, exactly five bytes, so copying the bytes repeats the edges with no
  // bit offset.
  ASSERT_EQ(edges.out.size(), 5u);
  BitWriter shape;
  shape.U16(1);
  Rect(shape, 0, 100, 0, 100);
  shape.U8(0);  // no fill styles
  shape.U8(0);  // no line styles
  shape.UB(0, 4);
  shape.UB(0, 4);
  // 500,001 copies give 2,000,004 edges in 2,500,005 bytes.
  for (int i = 0; i < 500'001; ++i) shape.out.insert(shape.out.end(), edges.out.begin(), edges.out.end());
  shape.U8(0);  // end of shape

  const BrokenCase cases[] = {
      {"frames", Movie(frames)},
      {"edges", Movie(Tag(2, shape.out))},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    CShockwaveFlash f;
    f.SetMovie(Save(std::string("countless_") + c.name + ".swf", c.bytes).c_str());
    EXPECT_LT(f.GetTotalFrames(), 0);
    // Both cases must fail with a reason saying too many.
    EXPECT_NE(f.GetLoadError().find("too many"), std::string::npos) << f.GetLoadError();
  }
}

}  // namespace
