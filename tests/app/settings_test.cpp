// The application object without its windows: the settings file, the confirmations that a
// WARNING key skips, the string table, the font cache and the start state.
#include <QFont>
#include <QWidget>
#include <fstream>

#include "app_fixture.h"

namespace apptest {
namespace {

using SettingsTest = AppObjectTest;

// Defaults come back while a key is missing; the int is written as the text "-7", and a UTF-8
// value reads back unchanged.
TEST_F(SettingsTest, LivesInTheProgramFolderAndRoundTrips) {
  EXPECT_EQ(folder.Ini(), app->GetSettingsPath().str());
  EXPECT_EQ("MSG", app->GetSettingString("SYSTEM", "LOG", "MSG").str());
  EXPECT_EQ(50, app->GetSettingInt("Device", "SoundLevel", 50));
  app->SetSettingInt("Device", "SoundLevel", -7);
  app->SetSettingString("Device", "SoundCapture", "マイク (USB)");
  EXPECT_EQ("-7", folder.ReadIni("Device", "SoundLevel"));
  EXPECT_EQ(-7, app->GetSettingInt("Device", "SoundLevel", 50));
  EXPECT_EQ("マイク (USB)", app->GetSettingString("Device", "SoundCapture", "").str());
}

// The 300 characters are written whole but read back through a 255-character limit.
TEST_F(SettingsTest, LongValuesAreReadBackCutTo255Characters) {
  app->SetSettingString("MEDIA", "MCF_PATH", std::string(300, 'a').c_str());
  EXPECT_EQ(std::string(255, 'a'), app->GetSettingString("MEDIA", "MCF_PATH", "").str());
}

// A missing key shows the confirmation and returns the answer given, here false; a key holding any
// text, even "yes please", skips it and counts as accepted.
TEST_F(SettingsTest, AnyTextInAWarningKeySkipsItsConfirmation) {
  struct Case {
    const char* stored;  // null: no key
    bool shown;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"No", false}, Case{"yes please", false}}) {
    app->SetSettingString("WARNING", "LOAD_MEDIA", c.stored);
    ui.confirmations.clear();
    ui.confirmAnswer = false;
    const bool accepted = velmConfirm("LOAD_MEDIA", IDS_LOW_VIDEO_MEMORY, false);
    EXPECT_EQ(c.shown, !ui.confirmations.empty()) << (c.stored ? c.stored : "(none)");
    EXPECT_EQ(!c.shown, accepted) << "a skipped confirmation counts as accepted";
  }
}

// The text shown is the string table's entry, and ticking the box writes "No" under WARNING for
// this key.
TEST_F(SettingsTest, TickingDoNotShowAgainWritesNo) {
  ui.tickDontShowAgain = true;
  EXPECT_TRUE(velmConfirm("LOWVIDEOMEMORY", IDS_LOW_VIDEO_MEMORY, true));
  ASSERT_EQ(1u, ui.confirmations.size());
  EXPECT_EQ(velmLoadString(IDS_LOW_VIDEO_MEMORY).str(), ui.confirmations[0]);
  EXPECT_EQ("No", folder.ReadIni("WARNING", "LOWVIDEOMEMORY"));
}

TEST_F(SettingsTest, StringTableHoldsTheTextsByteForByte) {
  EXPECT_EQ("ｽｷﾝﾌｧｲﾙが見つかりません。", velmLoadString(IDS_SKIN_MISSING).str());
  EXPECT_EQ("Flowファイルの読み込みに失敗しました。\nプラグインDLLが存在するか確認して下さい。",
            velmLoadString(IDS_FLOW_LOAD_FAILED).str());
  EXPECT_EQ("DirectXの初期化に失敗しました。適切な画面モードが見つかりませんでした。",
            velmLoadString(IDS_DIRECTX_INIT_FAILED).str());
  // An id missing from the table gives an empty string.
  EXPECT_TRUE(velmLoadString(12345).IsEmpty());
}

TEST_F(SettingsTest, MessagesAreSystemModalAndCaptionedVelmora) {
  ui.messageAnswer = IDYES;
  // MB_SYSTEMMODAL is added to the style given, and the caption is fixed.
  EXPECT_EQ(IDYES, app->ShowMessage(IDS_ENGINE_INIT_FAILED, MB_ICONINFORMATION));
  ASSERT_EQ(1u, ui.messages.size());
  EXPECT_EQ("velmora", ui.messages[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION | MB_SYSTEMMODAL), ui.messages[0].style);
  EXPECT_EQ("VELMORA Render Engineの初期化に失敗しました。", ui.messages[0].text);
}

TEST_F(SettingsTest, FontCacheKeepsOneFontPerArgumentSet) {
  QWidget window;
  // The window argument is not part of the cache key: a and b are the same font, while a different
  // size or face gives a new one, so three fonts are kept.
  QFont* a = app->QueryFont("MS UI Gothic", 12, 400, nullptr, 0, 0, 1);
  QFont* b = app->QueryFont("MS UI Gothic", 12, 400, &window, 0, 0, 1);
  QFont* c = app->QueryFont("MS UI Gothic", 13, 400, nullptr, 0, 0, 1);
  QFont* d = app->QueryFont("Arial", 12, 400, nullptr, 0, 0, 1);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  EXPECT_EQ(3, app->GetFontCount());
  EXPECT_EQ(12, a->pixelSize());
  EXPECT_EQ(*a, window.font()) << "the font is set on the window given";
}

// A fresh application object starts in play mode, with no splash, and is the one velmGetApp
// returns.
TEST_F(SettingsTest, StartsInPlayModeWithoutASplash) {
  EXPECT_TRUE(app->IsPlayMode());
  EXPECT_EQ(nullptr, app->GetSplash());
  EXPECT_EQ(app.get(), velmGetApp());
}

}  // namespace
}  // namespace apptest
