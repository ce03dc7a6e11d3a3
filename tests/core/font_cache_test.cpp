/*
 * Tests for CQelFontManager's caching of D3DX fonts and texture fonts. A factory double hands out
 * a distinct heap address for each font it makes and logs each creation request as text, which
 * lets the tests check which requests reached it and that every font was released exactly once.
 * The fixture installs that factory before each test, and its helpers query by key and check the
 * returned code. The tests cover sharing by key, freeing on DeleteDeviceObjects and the two
 * failure behaviours. Two further tests use the default factory: once without a device and once on
 * a real device.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QelFontManager.h"

namespace {

// Hands out distinct addresses as fonts and records what it made and freed.
struct FontLedger {
  // One text entry per create call in call order, failed ones included, so tests can index it to
  // check the arguments of a particular creation.
  std::vector<std::string> made;
  // Addresses handed out and not yet given back; being empty after DeleteDeviceObjects shows every
  // font that was made was also freed.
  std::set<const void*> live;
  // Counts every release or delete call, including one for an address that was never handed out.
  int released = 0;
  // When set, the create call still logs its request but returns null, standing for a creation
  // that failed.
  bool failTextureFonts = false;
  bool failD3DXFonts = false;
};

class LedgerFactory : public CQelFontManager::Factory {
 public:
  explicit LedgerFactory(FontLedger& ledger) : m_ledger(ledger) {}
  ID3DXFont* CreateD3DXFont(IDirect3DDevice8*, const char* face, int height, int weight) override {
    m_ledger.made.push_back(std::string("d3dx ") + face + " " + std::to_string(height) + " " + std::to_string(weight));
    if (m_ledger.failD3DXFonts) return nullptr;
    // Take returns a fresh address on every call, so two equal pointers from the manager can only
    // come from a cache hit.
    return static_cast<ID3DXFont*>(Take());
  }
  void ReleaseD3DXFont(ID3DXFont* font) override { Give(font); }
  CDX8AdvancedFont* CreateAdvancedFont(IDirect3DDevice8*, const char* face, int height, unsigned long w,
                                       unsigned long h) override {
    m_ledger.made.push_back(std::string("tex ") + face + " " + std::to_string(height) + " " + std::to_string(w) + " " +
                            std::to_string(h));
    if (m_ledger.failTextureFonts) return nullptr;
    return static_cast<CDX8AdvancedFont*>(Take());
  }
  void DeleteAdvancedFont(IDirect3DDevice8*, CDX8AdvancedFont* font) override { Give(font); }

 private:
  // The char allocations stay in m_storage until the factory dies, so a freed address is never
  // reused for a later font.
  void* Take() {
    m_storage.push_back(std::make_unique<char>());
    m_ledger.live.insert(m_storage.back().get());
    return m_storage.back().get();
  }
  void Give(const void* font) {
    ++m_ledger.released;
    // erase returns 1 only for an outstanding address, so a second release, or a release of
    // something never made, fails the test.
    EXPECT_EQ(m_ledger.live.erase(font), 1u) << "freed twice or never made";
  }
  FontLedger& m_ledger;
  std::vector<std::unique_ptr<char>> m_storage;
};

class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { fonts.SetFactory(std::make_unique<LedgerFactory>(ledger)); }
  // font starts as the fixture's own address, which no query returns, so an equal result shows the
  // query did assign the out parameter, even when it assigns null.
  CDX8AdvancedFont* Texture(const char* face, int height, unsigned long w, unsigned long h, HRESULT expected = 0) {
    CDX8AdvancedFont* font = reinterpret_cast<CDX8AdvancedFont*>(this);  // overwritten
    EXPECT_EQ(fonts.QueryAdvancedFont(nullptr, face, height, w, h, font), expected);
    return font;
  }
  ID3DXFont* D3DX(const char* face, int height, int weight) {
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(this);
    EXPECT_EQ(fonts.QueryFont(nullptr, face, height, weight, font), 0);
    return font;
  }
  // ledger is declared before fonts, so it outlives the manager whose factory holds a reference to
  // it.
  FontLedger ledger;
  CQelFontManager fonts;
};

TEST_F(FontCacheTest, EqualTextureFontDescriptionsShareOneFont) {
  CDX8AdvancedFont* first = Texture("Arial", 16, 256, 32);
  // The repeat is a cache hit: five factory calls for six requests.
  EXPECT_EQ(Texture("Arial", 16, 256, 32), first);
  EXPECT_NE(Texture("Arial", 16, 512, 32), first);
  EXPECT_NE(Texture("Arial", 16, 256, 64), first);
  EXPECT_NE(Texture("Arial", 20, 256, 32), first);
  EXPECT_NE(Texture("arial", 16, 256, 32), first);  // keys are case-sensitive
  EXPECT_EQ(fonts.GetAdvancedFontCount(), 5);
  EXPECT_EQ(ledger.made.size(), 5u);
  // made[1] is the 512-wide request, which shows the repeat on the line before never reached the
  // factory.
  EXPECT_EQ(ledger.made[1], "tex Arial 16 512 32");
}

TEST_F(FontCacheTest, D3DXFontsByFaceHeightAndWeight) {
  ID3DXFont* font = D3DX("ＭＳ Ｐゴシック", 12, 400);
  EXPECT_NE(font, nullptr);
  EXPECT_EQ(D3DX("ＭＳ Ｐゴシック", 12, 400), font);
  // Weight is part of the key: 400 and 700 give two fonts.
  EXPECT_NE(D3DX("ＭＳ Ｐゴシック", 12, 700), font);
  // The key prints the numbers without a separator, as designed: ("x", 1, 23) meets ("x", 12, 3).
  EXPECT_EQ(D3DX("x", 1, 23), D3DX("x", 12, 3));
  // Three keys: (face, 12, 400), (face, 12, 700) and the one "x123" key both "x" requests share.
  EXPECT_EQ(fonts.GetFontCount(), 3);
}

TEST_F(FontCacheTest, DeleteDeviceObjectsFreesEveryFontAndTheNextRequestMakesANewOne) {
  CDX8AdvancedFont* before = Texture("Arial", 16, 256, 32);
  D3DX("Arial", 16, 400);
  ledger.failD3DXFonts = true;
  // The failed creation leaves a null entry under this key.
  EXPECT_EQ(D3DX("Gone", 10, 400), nullptr);
  ledger.failD3DXFonts = false;
  EXPECT_EQ(fonts.DeleteDeviceObjects(nullptr), 0);
  // Two real fonts were made, the texture font and the Arial D3DX font; the null entry is dropped
  // without a release call.
  EXPECT_EQ(ledger.released, 2);  // the stored null is not released
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(fonts.GetFontCount(), 0);
  EXPECT_EQ(fonts.GetAdvancedFontCount(), 0);

  const std::size_t made = ledger.made.size();
  CDX8AdvancedFont* after = Texture("Arial", 16, 256, 32);
  EXPECT_NE(after, nullptr);
  // The key is no longer cached, so the factory is called exactly once more.
  EXPECT_EQ(ledger.made.size(), made + 1);
  (void)before;
}

TEST_F(FontCacheTest, AFontThatCannotBeMade) {
  // A D3DX font that cannot be made is stored as null and asked for again as null.
  ledger.failD3DXFonts = true;
  EXPECT_EQ(D3DX("Arial", 16, 400), nullptr);
  ledger.failD3DXFonts = false;
  EXPECT_EQ(D3DX("Arial", 16, 400), nullptr);
  // The second request was answered from the cached null entry and never reached the factory.
  EXPECT_EQ(ledger.made.size(), 1u);

  // A texture font whose device objects fail is not stored: the next request tries again.
  ledger.failTextureFonts = true;
  // The failed texture font comes back as null together with E_FAIL, and no entry is kept.
  EXPECT_EQ(Texture("Arial", 16, 256, 32, E_FAIL), nullptr);
  EXPECT_EQ(fonts.GetAdvancedFontCount(), 0);
  ledger.failTextureFonts = false;
  EXPECT_NE(Texture("Arial", 16, 256, 32), nullptr);
  EXPECT_EQ(fonts.GetAdvancedFontCount(), 1);
  fonts.DeleteDeviceObjects(nullptr);
}

// With the default factory and a null device, QueryFont still reports 0 and gives null, while
// QueryAdvancedFont reports E_FAIL.
TEST(FontCacheDefaultTest, WithoutADeviceNothingIsMade) {
  CQelFontManager fonts;
  ID3DXFont* font = nullptr;
  EXPECT_EQ(fonts.QueryFont(nullptr, "Arial", 16, 400, font), 0);
  EXPECT_EQ(font, nullptr);
  CDX8AdvancedFont* texture = nullptr;
  EXPECT_EQ(fonts.QueryAdvancedFont(nullptr, "Arial", 16, 256, 32, texture), E_FAIL);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace

// The default factory makes real fonts on a real device.
#include "D3D8Fixture.h"

namespace {

class DeviceFontCache : public d3d8test::DeviceTest {};

// On a real device the same key gives the same pointer, a different width gives a new font, and
// DeleteDeviceObjects empties both caches.
TEST_F(DeviceFontCache, RealFontsAreSharedByKeyAndFreedWithTheDeviceObjects) {
  CQelFontManager fonts;
  ID3DXFont* d3dxFont = nullptr;
  ASSERT_EQ(fonts.QueryFont(dev_, "Arial", 16, 400, d3dxFont), 0);
  ASSERT_NE(d3dxFont, nullptr);
  ID3DXFont* again = nullptr;
  fonts.QueryFont(dev_, "Arial", 16, 400, again);
  EXPECT_EQ(again, d3dxFont);

  CDX8AdvancedFont* texFont = nullptr;
  ASSERT_EQ(fonts.QueryAdvancedFont(dev_, "Arial", 16, 256, 32, texFont), 0);
  ASSERT_NE(texFont, nullptr);
  CDX8AdvancedFont* other = nullptr;
  ASSERT_EQ(fonts.QueryAdvancedFont(dev_, "Arial", 16, 512, 32, other), 0);
  EXPECT_NE(other, texFont);
  EXPECT_EQ(fonts.DeleteDeviceObjects(dev_), 0);
  EXPECT_EQ(fonts.GetFontCount(), 0);
  EXPECT_EQ(fonts.GetAdvancedFontCount(), 0);
}

}  // namespace
