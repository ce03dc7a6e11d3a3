/*
 * These tests cover named parameter groups and their values. Owner registers groups by name in a
 * map that it frees. NewVariable makes a value by kind: 0 comm, 1 float, 2 enum, 3 colour, 4
 * string, 5 vector, and anything else gives null. Store and Load pass one pos of a group through
 * an in-memory archive, and the tests compare exact byte images built with F32 and Cat. Other
 * tests check change flags and how public values fade toward loaded ones through PropertyLerp.
 */
#include "QelALTShortCutBaseManager.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Qel_StringValue.h"
#include "Qel_VectorValue.h"
#include "mfc/carchive.h"
#include "mfc/carchiveexception.h"
#include "mfc/cmemfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A named object as the engine, layers and mixers are: it frees its own groups.
class Owner : public CQelALTShortCutBaseManager {
 public:
  // DeleteAllParameters frees only the groups still in the map. A group displaced by a second
  // registration is not freed.
  ~Owner() override { DeleteAllParameters(); }
};

Bytes Store(CQelParameter& group, int pos) {
  CMemFile file;
  {
    // The archive is closed inside its own scope before the file's bytes are read, so everything
    // it buffered has reached the file.
    CArchive ar(&file, CArchive::store);
    EXPECT_TRUE(group.Serialize(pos, ar));
    ar.Close();
  }
  const auto* data = static_cast<const unsigned char*>(file.GetData());
  return Bytes(data, data + file.GetLength());
}

// Copies the bytes into a memory file and rewinds before loading. Serialize's result is returned,
// and archive exceptions pass through.
bool Load(CQelParameter& group, int pos, const Bytes& bytes) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  return group.Serialize(pos, ar);
}

// The float's raw bytes in host order, as a float appears in the record.
Bytes F32(float f) {
  unsigned char b[4];
  std::memcpy(b, &f, 4);
  return Bytes(b, b + 4);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// GetStartPosition walks the map's buckets. For these four names, that is the reverse of the order
// they were registered in.
TEST(ParameterMap, GroupsIterateInBucketOrderNotRegistrationOrder) {
  Owner owner;
  for (const char* name : {"Root Render Effect", "Common", "PLUGINCOMMON", "輝度"})
    owner.RegisterParameter(name);
  std::vector<std::string> order;
  for (POSITION pos = owner.GetParameterMap()->GetStartPosition(); pos;) {
    CString key;
    void* group = nullptr;
    owner.GetParameterMap()->GetNextAssoc(pos, key, group);
    order.emplace_back(key);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"輝度", "PLUGINCOMMON", "Common", "Root Render Effect"}));
}

TEST(ParameterMap, RegisteringTwiceKeepsTheFirstGroupAliveButOutOfTheMap) {
  Owner owner;
  CQelParameter* first = owner.RegisterParameter("Common");
  // Kind 1 makes a float value. It stays alive with the first group after that group leaves the
  // map.
  auto* kept = static_cast<CQel_FloatValue*>(first->NewVariable("x", 1, 0));
  CQelParameter* second = owner.RegisterParameter("Common");
  EXPECT_NE(first, second);
  // The map now names the second, empty group.
  EXPECT_EQ(owner.QueryParameter("Common"), second);
  EXPECT_EQ(second->GetValueNum(), 0);
  kept->SetValue(0, 2.0f);  // still usable by whoever holds it
  EXPECT_EQ(kept->GetValue(0), 2.0f);
  delete first;  // the owner frees only the group in its map
  EXPECT_EQ(owner.QueryParameter("common"), nullptr);  // names are case-sensitive
}

TEST(Parameter, NewVariableKindsAndRecordImages) {
  Owner owner;
  CQelParameter* g = owner.RegisterParameter("Common");
  auto* comm = static_cast<CQel_PlugInCommValue*>(g->NewVariable("slot", 0, 5));
  auto* fl = static_cast<CQel_FloatValue*>(g->NewVariable("speed", 1, 7));
  auto* en = static_cast<CQel_EnumValue*>(g->NewVariable("mode", 2, 0));
  auto* co = static_cast<CQel_ColorValue*>(g->NewVariable("colour", 3, 0));
  auto* st = static_cast<CQel_StringValue*>(g->NewVariable("text", 4, 0));
  auto* ve = static_cast<CQel_VectorValue*>(g->NewVariable("axis", 5, 0));
  // Kind 6 is unknown: nothing is made and the count stays 6.
  EXPECT_EQ(g->NewVariable("bad", 6, 0), nullptr);
  EXPECT_EQ(g->GetValueNum(), 6);
  EXPECT_EQ(comm->GetVariableSubType(), 5);
  EXPECT_EQ(fl->GetVariableSubType(), 0);  // only kind 0 keeps its sub-kind
  EXPECT_EQ(g->GetIndex(ve), 5);
  EXPECT_EQ(g->GetVariable(6), nullptr);
  EXPECT_EQ(g->GetVariable(-1), nullptr);

  comm->SetData(1, 3);
  fl->SetValue(1, 1.5f);
  fl->SetPublicIndex(2);
  en->AddCandidacy("a");
  en->AddCandidacy("b");
  en->SetValue(1, 1);
  co->SetColor(1, D3DXCOLOR(0.25f, 0.5f, 0.75f, 1.0f));
  st->SetCaption(1, "輝度");
  ve->SetValue(1, D3DXVECTOR3(1, 2, 3));

  // The record has a 4-byte count, then the comm data 3 as four bytes with no marker. Then come
  // the float's public index 2 and its bytes, the enum with no public index (255) and its
  // selection 1, and the colour's r, g, b and a. After those are a length of 4 with the caption's
  // four bytes, and the vector's three floats.
  const Bytes expected = Cat({{6, 0, 0, 0},
                              {3, 0, 0, 0},
                              {2}, F32(1.5f),
                              {255, 1},
                              {255}, F32(0.25f), F32(0.5f), F32(0.75f), F32(1.0f),
                              {255, 4, 0x8B, 0x50, 0x93, 0x78},
                              {255}, F32(1), F32(2), F32(3)});
  EXPECT_EQ(Store(*g, 1), expected);

  // The second group repeats the kinds and the enum's two candidates, so that pos 1 can load. Its
  // float is made with sub-kind 0.
  Owner other;
  CQelParameter* h = other.RegisterParameter("Common");
  h->NewVariable("slot", 0, 5);
  h->NewVariable("speed", 1, 0);
  auto* en2 = static_cast<CQel_EnumValue*>(h->NewVariable("mode", 2, 0));
  en2->AddCandidacy("a");
  en2->AddCandidacy("b");
  h->NewVariable("colour", 3, 0);
  h->NewVariable("text", 4, 0);
  h->NewVariable("axis", 5, 0);
  ASSERT_TRUE(Load(*h, 1, expected));
  // Storing the loaded group again gives the same bytes, so the load dropped nothing.
  EXPECT_EQ(Store(*h, 1), expected);
  EXPECT_EQ(std::string(static_cast<CQel_StringValue*>(h->GetVariable(4))->GetCaption(1)), "輝度");
}

TEST(Parameter, RecordWithMoreValuesThanTheGroupFailsAndShorterLeavesTheRest) {
  Owner owner;
  CQelParameter* g = owner.RegisterParameter("Common");
  auto* a = static_cast<CQel_FloatValue*>(g->NewVariable("a", 1, 0));
  auto* b = static_cast<CQel_FloatValue*>(g->NewVariable("b", 1, 0));
  b->SetValue(9.0f);
  // A record with one value sets a to 4 and leaves b at 9.
  EXPECT_TRUE(Load(*g, 1, Cat({{1, 0, 0, 0}, {255}, F32(4.0f)})));
  EXPECT_EQ(a->GetValue(1), 4.0f);
  EXPECT_EQ(b->GetValue(1), 9.0f);
  // Three values against a group of two: Load returns false after taking two of them.
  EXPECT_FALSE(Load(*g, 1, Cat({{3, 0, 0, 0}, {255}, F32(1), {255}, F32(2), {255}, F32(3)})));
  EXPECT_EQ(a->GetValue(1), 1.0f);  // what was read before the failure stays
  EXPECT_EQ(b->GetValue(1), 2.0f);
}

TEST(Parameter, NoSerializeValueWritesNothingButCounts) {
  Owner owner;
  CQelParameter* g = owner.RegisterParameter("PLUGINCOMMON");
  for (const char* name : {"NOWTIMETEXTURE", "PREVTIMETEXTURE", "FINALMIXEROUT"})
    static_cast<CQel_PlugInCommValue*>(g->NewVariable(name, 0, 0))->SetNoSerialize(true);
  // All three values are marked no-serialize, so the record is just the count 3.
  EXPECT_EQ(Store(*g, 0), (Bytes{3, 0, 0, 0}));
  EXPECT_TRUE(Load(*g, 0, Bytes{3, 0, 0, 0}));
}

TEST(Parameter, TruncatedRecordThrowsArchiveException) {
  Owner owner;
  CQelParameter* g = owner.RegisterParameter("Common");
  g->NewVariable("a", 3, 0);
  // The colour needs four floats after its 255 but finds one. The archive runs out and throws
  // CArchiveException.
  EXPECT_THROW(Load(*g, 0, Cat({{1, 0, 0, 0}, {255}, F32(1)})), CArchiveException);
}

TEST(Values, EnumOutOfRangeIsRefusedWithoutChange) {
  CQelParameter g("g", nullptr);
  auto* en = static_cast<CQel_EnumValue*>(g.NewVariable("mode", 2, 0));
  for (const char* c : {"x", "y", "z"}) en->AddCandidacy(c);
  // With three candidates, only indices 0-2 are valid. Index 3 returns 255, and the selection
  // stays at 255 with no change flag.
  EXPECT_EQ(en->SetValue(0, 3), 255);
  EXPECT_EQ(en->GetSelectedIndex(0), 255);
  EXPECT_FALSE(en->IsChange(0));
  EXPECT_EQ(en->SetValue(0, 2), 2);
  EXPECT_TRUE(en->IsChange(0));
  en->ClearChangeFlag(0);
  // Setting the same index again raises no change flag unless SetNotifyWhenSamevalue is on.
  EXPECT_EQ(en->SetValue(0, 2), 2);
  EXPECT_FALSE(en->IsChange(0));
  en->SetNotifyWhenSamevalue(true);
  en->SetValue(0, 2);
  EXPECT_TRUE(en->IsChange(0));
  EXPECT_EQ(en->GetCandidacy(3), nullptr);
  EXPECT_STREQ(en->GetCandidacy(1), "y");
}

TEST(Values, ColourSameValueSetsTargetWithoutChange) {
  CQelParameter g("g", nullptr);
  auto* co = static_cast<CQel_ColorValue*>(g.NewVariable("c", 3, 0));
  co->SetPublicIndex(0);
  // The colour is set to zero and then read back as zero, with no change flag. The second
  // argument, true, reads the value that the test's name calls the target.
  co->SetColor(0, D3DXCOLOR(0, 0, 0, 0));
  EXPECT_FALSE(co->IsChange(0));
  EXPECT_EQ(co->GetColor(0, true).r, 0.0f);
}

TEST(Values, PublicFloatLoadedIntoPosZeroFadesWithLerp) {
  CQelParameter g("g", nullptr);
  auto* fl = static_cast<CQel_FloatValue*>(g.NewVariable("f", 1, 0));
  fl->SetPublicIndex(1);
  fl->SetValue(0, 2.0f);
  EXPECT_EQ(fl->GetValue(0, true), 2.0f);
  fl->ClearChangeFlag(0);
  // For a public value, the loaded 6 becomes the true-read value while GetValue stays at 2.
  // PropertyLerp at 0.5 then gives 2 + (6 - 2) × 0.5 = 4.
  fl->SetValueForSerialize(0, 6.0f);
  EXPECT_EQ(fl->GetValue(0), 2.0f);
  EXPECT_EQ(fl->GetValue(0, true), 6.0f);
  EXPECT_TRUE(fl->IsChange(0));
  g.PropertyLerp(0, 0.5f);
  EXPECT_EQ(fl->GetValue(0), 4.0f);
  // a non-public value takes the loaded value at once and is left alone by the group's lerp
  auto* plain = static_cast<CQel_FloatValue*>(g.NewVariable("p", 1, 0));
  plain->SetValueForSerialize(0, 3.0f);
  EXPECT_EQ(plain->GetValue(0), 3.0f);
  // A lerp factor of 0 would hold a fading value back, yet plain already shows 3 and stays there.
  g.PropertyLerp(0, 0.0f);
  EXPECT_EQ(plain->GetValue(0), 3.0f);
}

TEST(Values, PublicColourAndVectorFadeChannelByChannel) {
  CQelParameter g("g", nullptr);
  auto* co = static_cast<CQel_ColorValue*>(g.NewVariable("c", 3, 0));
  auto* ve = static_cast<CQel_VectorValue*>(g.NewVariable("v", 5, 0));
  co->SetPublicIndex(0);
  ve->SetPublicIndex(1);
  co->SetColor(0, D3DXCOLOR(0, 0, 0, 1));
  ve->SetValue(0, D3DXVECTOR3(0, 0, 0));
  co->SetColorForSerialize(0, D3DXCOLOR(1, 0.5f, 0, 1));
  ve->SetValueForSerialize(0, D3DXVECTOR3(2, 4, -2));
  EXPECT_EQ(co->GetColor(0).r, 0.0f);
  // At 0.5 each channel moves halfway: r 0 to 1 gives 0.5, g 0 to 0.5 gives 0.25, y 0 to 4 gives
  // 2, and z 0 to -2 gives -1.
  g.PropertyLerp(0, 0.5f);
  EXPECT_FLOAT_EQ(co->GetColor(0).r, 0.5f);
  EXPECT_FLOAT_EQ(co->GetColor(0).g, 0.25f);
  EXPECT_FLOAT_EQ(ve->GetValue(0).y, 2.0f);
  EXPECT_FLOAT_EQ(ve->GetValue(0).z, -1.0f);
}

TEST(Values, InvalidateMarksBothPosChanged) {
  CQelParameter g("g", nullptr);
  auto* st = static_cast<CQel_StringValue*>(g.NewVariable("s", 4, 0));
  EXPECT_FALSE(st->IsChange(0) || st->IsChange(1));
  // The group's InvalidateDeviceObjects returns 0 and marks both pos of every value as changed.
  EXPECT_EQ(g.InvalidateDeviceObjects(), 0);
  EXPECT_TRUE(st->IsChange(0) && st->IsChange(1));
  g.RemoveVariable(st);
  EXPECT_EQ(g.GetValueNum(), 0);
}

}  // namespace
