// Every plug-in library built so far, loaded as the plug-in manager loads it: its six entry
// points, its icon resource and what it keeps to itself.
#include <cstring>
#include <map>
#include <set>

#include "PlugInBitmap.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "plugin_library.h"

namespace plugintest {
namespace {

// What each library must show: its class name, whether it is a mixer, the start of its comment, an
// icon id and the icon's height.
struct Frame {
  const char* className;
  bool mixer;
  const char* displayName;
  UINT iconId;
  int iconHeight;
};

// The frame of every plug-in library of the program.
const std::map<std::string, Frame> kFrames = {
    {"Vym_Bump3DModel_Render", {"CVym_Bump3DModel_Render", false, "Bump 3D-Model Render", 3002, 32}},
    {"Vym_Particle_Render", {"CVym_Particle_Render", false, "Particle Render", 24001, 32}},
    {"Vym_Background_Render", {"CVym_Background_Render", false, "Background Render", 19000, 32}},
    {"Vym_Movie_Render", {"CVym_Movie_Render", false, "Movie Render", 6000, 32}},
    {"Vym_FractalMountain_Render", {"CVym_FractalMountain_Render", false, "FractalMountain Render", 29001, 32}},
    {"Vym_SpikeBall_Render", {"CVym_SpikeBall_Render", false, "SpikeBall Render", 12000, 32}},
    {"Vym_GBlob_Render", {"CVym_GBlob_Render", false, "GBlob Render", 5001, 32}},
    {"Vym_Flash_Render", {"CVym_Flash_Render", false, "Flash Render", 7000, 32}},
    {"Vym_TextureLight_Render", {"CVym_TextureLight_Render", false, "TextureLight Render", 20001, 32}},
    {"Vym_Rail_Render", {"CVym_Rail_Render", false, "Rail Render", 18000, 32}},
    {"Vym_GCube_Render", {"CVym_GCube_Render", false, "GCube Render", 15001, 32}},
    {"Vym_MovieParticle_Render", {"CVym_MovieParticle_Render", false, "MovieParticle Render", 21000, 32}},
    {"Vym_GWire_Render", {"CVym_GWire_Render", false, "GWire Render", 14000, 32}},
    {"Vym_StackPanel_Render", {"CVym_StackPanel_Render", false, "StackPanel Render", 1000, 32}},
    {"Vym_LightPanel_Render", {"CVym_LightPanel_Render", false, "LightPanel Render", 7000, 32}},
    {"Vym_GWheel_Render", {"CVym_GWheel_Render", false, "GWheel Render", 28000, 32}},
    {"Vym_Landscape_Render", {"CVym_Landscape_Render", false, "Landscape Render", 10004, 32}},
    {"Vym_LightRibbon_Render", {"CVym_LightRibbon_Render", false, "LightRibbon Render", 11000, 32}},
    {"SoftBlur_Mixer", {"CSoftBlur_Mixer", true, "SoftBlur Mixer", 2002, 32}},
    {"Vym_GGear_Render", {"CVym_GGear_Render", false, "Gear Render", 13000, 32}},
    {"Vym_SoundBlock_Render", {"CVym_SoundBlock_Render", false, "SoundBlock Render", 15000, 32}},
    {"Vym_Panel_Render", {"CVym_Panel_Render", false, "Panel Render", 30000, 32}},
    {"Vym_3DModel_Render", {"CVym_3DModel_Render", false, "3D-Model Render", 8001, 32}},
    {"Vym_Texture_Render", {"CVym_Texture_Render", false, "Texture Render", 22000, 32}},
    {"Vym_Dust_Render", {"CVym_Dust_Render", false, "Dust Render", 16000, 32}},
    {"Vym_PictureMove_Render", {"CVym_PictureMove_Render", false, "PictureMove Render", 26000, 30}},
    {"Vym_TextureRing_Render", {"CVym_TextureRing_Render", false, "TextureRing Render", 23000, 32}},
    {"Vym_StackRot_Render", {"CVym_StackRot_Render", false, "StackRot Render", 25000, 32}},
    {"Vym_NonTexture3DModel_Render",
     {"CVym_NonTexture3DModel_Render", false, "NonTexture 3D-Model Render", 4001, 32}},
    {"Vym_GTunnel_Render", {"CVym_GTunnel_Render", false, "GTunnel Render", 17000, 32}},
    {"Vym_GKnot_Render", {"CVym_GKnot_Render", false, "GKnot Render", 27000, 32}},
};

// Every library the build produced must appear in the table, so a new library fails here until it
// is added.
TEST(PlugInLibraries, EveryBuiltLibraryIsOneOfTheProgram) {
  const auto built = BuiltPlugIns();
  ASSERT_FALSE(built.empty());
  for (const std::string& name : built) EXPECT_EQ(kFrames.count(name), 1u) << name;
}

TEST(PlugInLibraries, EntryPointsFollowTheFrame) {
  for (const std::string& name : BuiltPlugIns()) {
    SCOPED_TRACE(name);
    const Frame& frame = kFrames.at(name);
    PlugInLibrary lib(name);
    ASSERT_TRUE(lib.module) << win::LastModuleError();

    // the kind is the pair of creation entries, never both
    EXPECT_EQ(lib.IsMixer(), frame.mixer);
    // A render library exports only the render pair and a mixer only the free-mixer entry, so both
    // kinds can be told apart by their entries.
    EXPECT_EQ(lib.newRender != nullptr, !frame.mixer);
    EXPECT_EQ(lib.freeRender != nullptr, !frame.mixer);
    EXPECT_EQ(lib.freeMixer != nullptr, frame.mixer);
    ASSERT_TRUE(lib.autherComment && lib.version && lib.confirmDevice && lib.iconBitmap);

    // null is ignored by the release entry
    if (frame.mixer)
      lib.freeMixer(nullptr);
    else
      lib.freeRender(nullptr);

    // Every library reports version 1 and accepts any device, even with empty caps, every
    // behaviour flag and a 16-bit format.
    EXPECT_EQ(lib.version(), 1);
    EXPECT_EQ(lib.confirmDevice(nullptr, 0, D3DFMT_UNKNOWN), 0);
    D3DCAPS8 caps{};
    EXPECT_EQ(lib.confirmDevice(&caps, 0xFFFFFFFFu, D3DFMT_R5G6B5), 0);

    // A null comment becomes empty, so the prefix check fails rather than crashing.
    const std::string comment = lib.autherComment() ? lib.autherComment() : "";
    const std::string head = std::string(frame.displayName) + " By ";
    EXPECT_EQ(comment.compare(0, head.size(), head), 0) << comment;
    EXPECT_GT(comment.size(), head.size()) << "an author credit follows";

    // one icon object, loaded once and kept
    CBitmap* icon = lib.iconBitmap(0);
    ASSERT_NE(icon, nullptr);
    const BYTE* bits = icon->GetBits();
    // A second call returns the same object with the same bits, so the icon is loaded once.
    EXPECT_EQ(lib.iconBitmap(0), icon);
    EXPECT_EQ(icon->GetBits(), bits);
    // Icons are 32 wide, 8-bit and use 256 palette entries. The table gives PictureMove a height
    // of 30.
    EXPECT_EQ(icon->GetWidth(), 32);
    EXPECT_EQ(icon->GetHeight(), frame.iconHeight);
    EXPECT_EQ(icon->GetBitCount(), 8);
    EXPECT_EQ(icon->GetColorEntries(), 256);
  }
}

TEST(PlugInLibraries, InstancesAreMadeAndFreedThroughTheLibrary) {
  for (const std::string& name : BuiltPlugIns()) {
    SCOPED_TRACE(name);
    PlugInLibrary lib(name);
    ASSERT_TRUE(lib.module);
    if (lib.IsMixer()) {
      CQelMixerBase* a = lib.newMixer();
      CQelMixerBase* b = lib.newMixer();
      ASSERT_TRUE(a && b);
      EXPECT_NE(a, b);
      lib.freeMixer(a);
      lib.freeMixer(b);
    } else {
      CQelRenderBase* a = lib.newRender();
      CQelRenderBase* b = lib.newRender();
      ASSERT_TRUE(a && b);
      EXPECT_NE(a, b);
      // Render instances report class type 0.
      EXPECT_EQ(a->GetClassType(), 0);
      // the values exist once the layer is given its properties, and go with the instance
      a->SetProperty(nullptr);
      EXPECT_NE(a->QueryParameter("Common"), nullptr);
      lib.freeRender(a);
      lib.freeRender(b);
    }
  }
}

TEST(PlugInLibraries, OnlyTheEntryPointsAreVisible) {
  for (const std::string& name : BuiltPlugIns()) {
    SCOPED_TRACE(name);
    PlugInLibrary lib(name);
    ASSERT_TRUE(lib.module);
    const std::string cls = kFrames.at(name).className;
    // the constructor's mangled name, and the shared code every library compiles in
    const std::string ctor = "_ZN" + std::to_string(cls.size()) + cls + "C1Ev";
    EXPECT_EQ(GetProcAddress(lib.module.Get(), ctor.c_str()), nullptr) << ctor;
    // The base-object constructor of the shared effect base, 12 letters, must not be visible
    // either.
    EXPECT_EQ(GetProcAddress(lib.module.Get(), "_ZN12CLayerEffectC2Ev"), nullptr);
  }
}

TEST(PlugInLibraries, IconsDifferFromLibraryToLibrary) {
  const auto built = BuiltPlugIns();
  // Every library stays loaded until the end of the test, so each icon's bits are read while their
  // library is still loaded.
  std::vector<std::unique_ptr<PlugInLibrary>> libs;
  std::set<std::vector<BYTE>> pictures;
  for (const std::string& name : built) {
    libs.push_back(std::make_unique<PlugInLibrary>(name));
    ASSERT_TRUE(libs.back()->iconBitmap);
    const CBitmap* icon = libs.back()->iconBitmap(0);
    ASSERT_NE(icon, nullptr) << name;
    std::vector<BYTE> picture(icon->GetBits(), icon->GetBits() + icon->GetImageSize());
    const RGBQUAD* colors = icon->GetColorTable();
    // Adds a byte from each of the first four palette colours, so icons with equal pixels but
    // different colours still count as different.
    for (int i = 0; i < 4; ++i) picture.push_back(colors[i].rgbRed ^ colors[i].rgbGreen ^ colors[i].rgbBlue);
    pictures.insert(picture);
    // a picture, not a flat fill: more than two palette entries are used
    std::set<BYTE> used(icon->GetBits(), icon->GetBits() + icon->GetImageSize());
    EXPECT_GT(used.size(), 2u) << name;
  }
  // No two libraries share an icon.
  EXPECT_EQ(pictures.size(), built.size());
}

}  // namespace
}  // namespace plugintest
