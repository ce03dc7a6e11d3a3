/*
 * Checks key-framed envelope curves: the value each interpolation type gives, the edges before the
 * first and after the last key, normalize, difference sampling, per-frame streams built from a
 * curve, and record round trips and truncation. Key and Fill build curves from heap-allocated key
 * frames handed to addKeyFrame, and a key's type decides the shape of the segment that starts at
 * it. Streams from getStream are deleted by each test that takes them. The manager tests cover the
 * default constant curve that Initialization selects and the replacement of an entry by name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "QelEnvelopContainer.h"
#include "QelEnvelopManager.h"
#include "QelEnvelopStream.h"
#include "QelEnvelop_KeyFramedParam.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace {

// The type is set after construction. The pointer goes to addKeyFrame and is not deleted in these
// tests.
CQelEnvelop_KeyFrame* Key(int time, float value, int type) {
  auto* key = new CQelEnvelop_KeyFrame(time, value);
  key->m_iType = type;
  return key;
}

// A curve from (time, value, type) triples.
struct KeySpec {
  int time;
  float value;
  int type;
};
void Fill(CQelEnvelop_KeyFramedParam& curve, std::initializer_list<KeySpec> keys) {
  for (const auto& k : keys) curve.addKeyFrame(Key(k.time, k.value, k.type));
}

// These are the m_iType codes the cases use. Type 9 lies outside them and is checked as an unknown
// type.
enum { STEP = 0, LINEAR = 1, CUBIC = 2, CATMULL = 3, SINE = 4 };

TEST(EnvelopeCurveTest, ValuesOfEachInterpolation) {
  struct Case {
    const char* name;
    int type;
    float t;
    float expected;
  };
  // Keys (0, 0), (10, 1), (20, 3) with the first key's type varying; the second segment is linear.
  const Case cases[] = {
      {"step", STEP, 5, 0.0f},
      {"linear half", LINEAR, 5, 0.5f},
      {"linear at key", LINEAR, 10, 1.0f},
      // Hermite at s = 0.5: (A + B) / 2 + (m0 - m1) / 8, m0 = 1, m1 = 3 - 1 = 2.
      {"cubic", CUBIC, 5, 0.5f + (1.0f - 2.0f) / 8},
      // m0 = (B - q) / 2 = 0.5 (q is p at the start), m1 = (n - A) / 2 = 1.5.
      {"catmull-rom", CATMULL, 5, 0.5f + (0.5f - 1.5f) / 8},
      {"sine", SINE, 5, 0.70710678f},
      {"unknown type", 9, 5, 0.0f},
      {"after the last key", LINEAR, 25, 3.0f},
      {"second segment", LINEAR, 15, 2.0f},
  };
  for (const auto& c : cases) {
    CQelEnvelop_KeyFramedParam curve;
    // Only the first key's type varies. The middle key's LINEAR makes 10 to 20 linear, so t = 15
    // gives (1 + 3) / 2 = 2. The last key's STEP holds 3 after time 20.
    Fill(curve, {{0, 0.0f, c.type}, {10, 1.0f, LINEAR}, {20, 3.0f, STEP}});
    EXPECT_NEAR(curve.getValue(c.t), c.expected, 1e-5f) << c.name;
  }
}

TEST(EnvelopeCurveTest, PartExamplesAndTheEdges) {
  CQelEnvelop_KeyFramedParam curve;
  // With no keys at all, the value is 0.
  EXPECT_EQ(curve.getValue(3), 0.0f);  // no keys
  Fill(curve, {{0, 0.0f, LINEAR}, {10, 1.0f, STEP}});
  EXPECT_FLOAT_EQ(curve.getValue(5), 0.5f);
  EXPECT_FLOAT_EQ(curve.getValue(12), 1.0f);
  // At and before the first key its value holds instead of a 0 / 0 ratio.
  EXPECT_FLOAT_EQ(curve.getValue(0), 0.0f);
  EXPECT_FLOAT_EQ(curve.getValue(-4), 0.0f);
}

TEST(EnvelopeCurveTest, NormalizeSortsAndSeparatesTimes) {
  struct Case {
    std::vector<int> in;
    std::vector<int> out;
  };
  const Case cases[] = {
      {{5, 3, 3}, {3, 4, 5}},
      {{3, 3, 4}, {3, 4, 5}},
      {{9, 1, 8, 2, 7, 3, 6, 4, 5, 0, 12, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
      {{2, 2, 2, 2}, {2, 3, 4, 5}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    CQelEnvelop_KeyFramedParam curve;
    for (std::size_t i = 0; i < c.in.size(); ++i) curve.addKeyFrame(Key(c.in[i], static_cast<float>(i), STEP));
    // The expected orders show that equal times are pushed up one at a time after sorting. In {3,
    // 3, 4} the second 3 becomes 4, which then collides with the 4 and becomes 5.
    curve.normalize();
    std::vector<int> times;
    for (int i = 0; i < curve.getKeyCount(); ++i) times.push_back(curve.getKeyFrame(i)->m_iTime);
    EXPECT_EQ(times, c.out);
  }
}

TEST(EnvelopeCurveTest, DifferencesOfACubicSampling) {
  CQelEnvelop_KeyFramedParam curve;
  Fill(curve, {{0, 0.0f, LINEAR}, {100, 100.0f, STEP}});
  float d[4];
  // On this slope-1 line, the arguments 2, 3, 3 give 2 and 3 as the first two entries and zero for
  // the two higher ones. The call returns 4, the number of entries written.
  EXPECT_EQ(curve.difference(d, 2, 3, 3), 4);
  EXPECT_FLOAT_EQ(d[0], 2.0f);
  EXPECT_FLOAT_EQ(d[1], 3.0f);
  EXPECT_NEAR(d[2], 0.0f, 1e-5f);
  EXPECT_NEAR(d[3], 0.0f, 1e-5f);
}

TEST(EnvelopeStreamTest, FollowsTheCurveFrameByFrame) {
  CQelEnvelop_KeyFramedParam curve;
  Fill(curve, {{0, 0.0f, LINEAR}, {10, 1.0f, STEP}});
  // With a step of 1.0 per frame, the ten frames of the 0-to-10 segment rise by 0.1 each.
  CQelEnvelopStream* stream = curve.getStream(1.0f);
  EXPECT_FLOAT_EQ(stream->getValue(), 0.0f);
  for (int frame = 1; frame <= 10; ++frame) {
    ASSERT_TRUE(stream->nextFrame());
    EXPECT_NEAR(stream->getValue(), 0.1f * static_cast<float>(frame), 1e-5f) << frame;
  }
  ASSERT_TRUE(stream->nextFrame());  // the last key's own segment
  EXPECT_FLOAT_EQ(stream->getValue(), 1.0f);
  // Once the last key's segment has been stepped through, nextFrame reports the end.
  EXPECT_FALSE(stream->nextFrame());
  stream->reset();
  EXPECT_FLOAT_EQ(stream->getValue(), 0.0f);
  delete stream;

  // A cubic segment's third-order differences reproduce the curve.
  CQelEnvelop_KeyFramedParam cubic;
  Fill(cubic, {{0, 0.0f, CUBIC}, {8, 2.0f, STEP}, {16, 0.0f, STEP}});
  stream = cubic.getStream(1.0f);
  // Each frame is compared with getValue at the same time, so the stream's differences must track
  // the cubic Hermite shape.
  for (int frame = 1; frame <= 8; ++frame) {
    ASSERT_TRUE(stream->nextFrame());
    EXPECT_NEAR(stream->getValue(), cubic.getValue(static_cast<float>(frame)), 1e-4f) << frame;
  }
  delete stream;
}

TEST(EnvelopeStreamTest, EmptyAndDamagedDataEndAtOnce) {
  CQelEnvelopStream empty({});
  EXPECT_FALSE(empty.nextFrame());
  EXPECT_EQ(empty.getValue(), 0.0f);
  // A header promising order 3 with one value, and an order beyond what a stream holds.
  CQelEnvelopStream shortSegment({5.0f, 3.0f, 1.0f});
  EXPECT_FALSE(shortSegment.nextFrame());
  // An order of 1e9 is refused by the first nextFrame instead of being read.
  CQelEnvelopStream hugeOrder({5.0f, 1e9f, 1.0f, 2.0f});
  EXPECT_FALSE(hugeOrder.nextFrame());
}

TEST(EnvelopeCurveTest, RecordRoundTripAndTruncation) {
  CQelEnvelop_KeyFramedParam curve;
  Fill(curve, {{0, 0.5f, LINEAR}, {7, -2.0f, SINE}});
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    curve.Serialize(ar);
  }
  // The count takes 4 bytes and each key takes 20, five four-byte fields. The cut record below
  // writes exactly five values after its count.
  EXPECT_EQ(file.GetLength(), 4u + 2 * 20u);
  file.SeekToBegin();
  CQelEnvelop_KeyFramedParam loaded;
  {
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  }
  ASSERT_EQ(loaded.getKeyCount(), 2);
  EXPECT_EQ(loaded.getKeyFrame(1)->m_iTime, 7);
  EXPECT_EQ(loaded.getKeyFrame(1)->m_iType, SINE);
  EXPECT_FLOAT_EQ(loaded.getKeyFrame(1)->m_fValue, -2.0f);

  // A count beyond the data fails at the end of the data, keeping what was read.
  CMemFile cut;
  {
    CArchive ar(&cut, CArchive::store);
    // The count promises a million keys, but only one key's worth of fields follows, so the load
    // runs out of data.
    ar << 1000000 << 1.0f << 0.0f << 3 << 0 << 1;
  }
  cut.SeekToBegin();
  CQelEnvelop_KeyFramedParam partial;
  CArchive ar(&cut, CArchive::load);
  EXPECT_THROW(partial.Serialize(ar), CArchiveException);
  // The keys read before the throw stay in the curve.
  EXPECT_LE(partial.getKeyCount(), 2);
}

TEST(EnvelopeManagerTest, DefaultConstantCurveAndReplacement) {
  CQelEnvelopManager manager;
  EXPECT_EQ(manager.GetSelectedEnvelop(), nullptr);
  // Before Initialization nothing is selected. Afterwards the default constant entry holds only a
  // stream of value 1, and its key params have been dropped.
  manager.Initialization();
  CQelEnvelopContainer* selected = manager.GetSelectedEnvelop();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->m_pKeyFramedParam, nullptr);  // dropped
  ASSERT_NE(selected->m_pStream, nullptr);
  EXPECT_FLOAT_EQ(selected->m_pStream->getValue(), 1.0f);

  auto* kept = new CQelEnvelop_KeyFramedParam;
  Fill(*kept, {{0, 2.0f, STEP}});
  // Registering with false keeps the given curve on the entry and leaves the selection alone.
  CQelEnvelopContainer* other = manager.RegisterEnvelop("other", kept, false);
  EXPECT_EQ(other->m_pKeyFramedParam, kept);
  EXPECT_EQ(manager.GetSelectedEnvelop(), selected);

  // Replacing the selected curve's entry moves the selection to the new one.
  auto* replacement = new CQelEnvelop_KeyFramedParam;
  Fill(*replacement, {{0, 5.0f, STEP}});
  // Registering again under the selected entry's name replaces it. The selection follows to the
  // new entry, whose stream holds 5.
  CQelEnvelopContainer* fresh = manager.RegisterEnvelop("@DEFAULT_CONST1", replacement, true);
  EXPECT_EQ(manager.GetSelectedEnvelop(), fresh);
  EXPECT_FLOAT_EQ(fresh->m_pStream->getValue(), 5.0f);
}

}  // namespace
