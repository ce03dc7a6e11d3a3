// The settings sheet's device page against velmora.ini: what each stored value selects, what
// OK writes back, what Cancel leaves, and the capture devices it lists.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "DShowCaptureCamera.h"
#include "QelSoundCaptureManager.h"
#include "app_fixture.h"
#include "readable_texts.h"
#include "dshow/capture_devices.h"
#include "velmConfigPropertySheet.h"
#include "velmDialogLayout.h"
#include "velmPropPage_Device.h"

namespace apptest {
namespace {

// Reports no sound capture devices while still returning S_OK, so the sheet sees an empty list
// rather than a failure.
class NoCaptureBackend : public TestCaptureBackend {
 public:
  HRESULT GetDeviceNames(std::vector<std::string>& names) override {
    names.clear();
    return S_OK;
  }
};

class SettingsSheetTest : public AppObjectTest {
 protected:
  void SetUp() override {
    AppObjectTest::SetUp();
    // Clearing first makes the two cameras below the only ones listed, in this order, after the
    // sheet's fixed entries.
    ClearVirtualCaptureDevices();
    RegisterVirtualCaptureDevice("Test Camera", "lavfi", "testsrc2=size=160x120:rate=30");
    RegisterVirtualCaptureDevice("テストカメラ", "lavfi", "color=c=red:size=160x120:rate=30");
    camera.CreateInterfaces();
  }
  void TearDown() override {
    // Teardown undoes SetUp in reverse: the camera's interfaces go before the devices they were
    // made from are cleared.
    camera.FreeInterfaces();
    ClearVirtualCaptureDevices();
    AppObjectTest::TearDown();
  }

  // The sheet opened as the main frame opens it, its page listing the test's devices.
  std::unique_ptr<CvelmConfigPropertySheet> Open() {
    auto sheet = std::make_unique<CvelmConfigPropertySheet>(IDS_SETTINGS_CAPTION, nullptr, 0);
    // The sources are handed over before show, so the device page has them when it is shown.
    sheet->GetDevicePage()->SetCaptureSources(&camera, &sound);
    sheet->show();
    return sheet;
  }
  static void Press(CvelmConfigPropertySheet& sheet, int id) {
    // A real mouse click, so the button's own click handling writes or discards the settings.
    QTest::mouseClick(velmGetDlgItem<QPushButton>(&sheet, id), Qt::LeftButton);
  }
  template <class T>
  static T* Item(CvelmConfigPropertySheet& sheet, int id) {
    // A missing id is reported together with the id, and null is still returned to the caller.
    T* item = velmGetDlgItem<T>(&sheet, id);
    EXPECT_NE(nullptr, item) << id;
    return item;
  }
  static QStringList Items(QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
  }

  CDShowCaptureCamera camera;
  CQelSoundCaptureManager sound;
};

TEST_F(SettingsSheetTest, SheetHoldsTheOnePageWithItsCaptions) {
  auto sheet = Open();
  EXPECT_EQ(QString::fromUtf8("設定ﾀﾞｲｱﾛｸﾞ"), sheet->windowTitle());
  auto* tabs = sheet->findChild<QTabWidget*>();
  ASSERT_NE(nullptr, tabs);
  ASSERT_EQ(1, tabs->count());
  EXPECT_EQ(QString::fromUtf8("設定"), tabs->tabText(0));
  // The offscreen list offers two entries only, index 0 and 1.
  EXPECT_EQ(QStringList({"低解像度", "高解像度"}), Items(Item<QComboBox>(*sheet, 1064)));
  EXPECT_EQ(QStringList({"24FPS", "30FPS", "60FPS"}), Items(Item<QComboBox>(*sheet, 1069)));
  EXPECT_EQ(QString::fromUtf8("ﾐｯﾌﾟﾏｯﾌﾟを有効にする"), Item<QCheckBox>(*sheet, 1065)->text());
}

TEST_F(SettingsSheetTest, EveryTextOfTheDevicePageReadsWhole) {
  auto sheet = Open();
  // Checks every label, check box, radio button and list item of the page against the font it is
  // shown in.
  ExpectTextsReadWhole(sheet->GetDevicePage());
}

TEST_F(SettingsSheetTest, VideoCaptureListsTheCamerasAndRoundTripsTheStoredChoice) {
  struct Case {
    const char* stored;  // null: no key
    int selected;
    const char* written;
  };
  // The list always holds the two fixed entries and then the two cameras; a stored name selects
  // its camera, "final" selects the mixer output, and no key or an unknown name selects index 0
  // and writes "none".
  const Case cases[] = {
      {nullptr, 0, "none"},        {"none", 0, "none"},
      {"final", 1, "final"},       {"Test Camera", 2, "Test Camera"},
      {"テストカメラ", 3, "テストカメラ"}, {"Unplugged Camera", 0, "none"},
  };
  for (const Case& c : cases) {
    // A null value leaves no key, as in the first case.
    app->SetSettingString("Device", "VideoCapture", c.stored);
    // Each case opens a fresh sheet, so one case's OK cannot carry into the next.
    auto sheet = Open();
    auto* list = Item<QComboBox>(*sheet, 1068);
    EXPECT_EQ(QStringList({"使用しない", "ファイナルミキサーの出力", "Test Camera", "テストカメラ"}), Items(list));
    EXPECT_EQ(c.selected, list->currentIndex()) << (c.stored ? c.stored : "(none)");
    Press(*sheet, IDOK);
    EXPECT_EQ(QDialog::Accepted, sheet->result());
    EXPECT_EQ(c.written, folder.ReadIni("Device", "VideoCapture")) << (c.stored ? c.stored : "(none)");
  }
}

TEST_F(SettingsSheetTest, EveryDeviceSettingIsReadAndWritten) {
  app->SetSettingString("Device", "SoundCapture", "Test Capture");
  app->SetSettingInt("Device", "SoundLevel", 73);
  app->SetSettingInt("DirectX", "OffscreenSize", 1);
  // Any nonzero Mipmap value, here 5, shows as checked; unchecking writes "0".
  app->SetSettingInt("DirectX", "Mipmap", 5);
  app->SetSettingInt("Export", "fps", 2);
  auto sheet = Open();
  auto* soundList = Item<QComboBox>(*sheet, 1070);
  auto* level = Item<QSlider>(*sheet, 1084);
  auto* offscreen = Item<QComboBox>(*sheet, 1064);
  auto* mipmap = Item<QCheckBox>(*sheet, 1065);
  auto* fps = Item<QComboBox>(*sheet, 1069);
  // The sound list is the test backend's device list, with Test Capture at index 1 after the
  // primary driver.
  EXPECT_EQ(QStringList({"Primary Sound Capture Driver", "Test Capture"}), Items(soundList));
  EXPECT_EQ(1, soundList->currentIndex());
  EXPECT_TRUE(soundList->isEnabled());
  EXPECT_TRUE(level->isEnabled());
  EXPECT_EQ(0, level->minimum());
  EXPECT_EQ(100, level->maximum());
  EXPECT_EQ(73, level->value());
  EXPECT_EQ(1, offscreen->currentIndex());
  EXPECT_TRUE(mipmap->isChecked());
  EXPECT_EQ(2, fps->currentIndex());

  // Every control is moved away from its stored value, so each ini key below can only match if OK
  // wrote it.
  Item<QComboBox>(*sheet, 1068)->setCurrentIndex(1);
  soundList->setCurrentIndex(0);
  level->setValue(20);
  offscreen->setCurrentIndex(0);
  mipmap->setChecked(false);
  fps->setCurrentIndex(1);
  Press(*sheet, IDOK);
  EXPECT_EQ("final", folder.ReadIni("Device", "VideoCapture"));
  EXPECT_EQ("Primary Sound Capture Driver", folder.ReadIni("Device", "SoundCapture"));
  EXPECT_EQ("20", folder.ReadIni("Device", "SoundLevel"));
  EXPECT_EQ("0", folder.ReadIni("DirectX", "OffscreenSize"));
  EXPECT_EQ("0", folder.ReadIni("DirectX", "Mipmap"));
  EXPECT_EQ("1", folder.ReadIni("Export", "fps"));
}

TEST_F(SettingsSheetTest, EmptySettingsShowTheDefaultsAndAnUnknownSoundDeviceSelectsTheFirst) {
  // Only the sound device is set, and to a name the backend does not list; every other control
  // must show its default, with the level at 50.
  app->SetSettingString("Device", "SoundCapture", "Gone Microphone");
  auto sheet = Open();
  EXPECT_EQ(0, Item<QComboBox>(*sheet, 1068)->currentIndex());
  EXPECT_EQ(0, Item<QComboBox>(*sheet, 1070)->currentIndex());
  EXPECT_EQ(50, Item<QSlider>(*sheet, 1084)->value());
  EXPECT_EQ(0, Item<QComboBox>(*sheet, 1064)->currentIndex());
  EXPECT_FALSE(Item<QCheckBox>(*sheet, 1065)->isChecked());
  EXPECT_EQ(0, Item<QComboBox>(*sheet, 1069)->currentIndex());
}

TEST_F(SettingsSheetTest, WithoutASoundDeviceTheSoundKeysKeepTheirValues) {
  DSoundSetCaptureBackend(std::make_shared<NoCaptureBackend>());
  app->SetSettingString("Device", "SoundCapture", "USB Microphone");
  app->SetSettingInt("Device", "SoundLevel", 64);
  auto sheet = Open();
  // With no sound device, the list is empty and both it and the level slider are disabled.
  EXPECT_FALSE(Item<QComboBox>(*sheet, 1070)->isEnabled());
  EXPECT_EQ(0, Item<QComboBox>(*sheet, 1070)->count());
  EXPECT_FALSE(Item<QSlider>(*sheet, 1084)->isEnabled());
  // OK must leave the stored device name and level as they were, not overwrite them from the empty
  // list.
  Press(*sheet, IDOK);
  EXPECT_EQ("USB Microphone", folder.ReadIni("Device", "SoundCapture"));
  EXPECT_EQ("64", folder.ReadIni("Device", "SoundLevel"));
}

TEST_F(SettingsSheetTest, ALargeOffscreenSizeSetInTheFileSurvivesOK) {
  // The list offers 256 and 512 pixels only; 1024 (2) is set in the file and must not be lost.
  app->SetSettingInt("DirectX", "OffscreenSize", 2);
  auto sheet = Open();
  // No list entry matches 2, so nothing is selected.
  EXPECT_EQ(-1, Item<QComboBox>(*sheet, 1064)->currentIndex());
  Press(*sheet, IDOK);
  EXPECT_EQ("2", folder.ReadIni("DirectX", "OffscreenSize"));
}

TEST_F(SettingsSheetTest, CancelWritesNothing) {
  auto sheet = Open();
  Item<QComboBox>(*sheet, 1068)->setCurrentIndex(2);
  Item<QComboBox>(*sheet, 1064)->setCurrentIndex(1);
  Item<QCheckBox>(*sheet, 1065)->setChecked(true);
  Press(*sheet, IDCANCEL);
  EXPECT_EQ(QDialog::Rejected, sheet->result());
  // No key was set before the sheet opened, so each one must still read as missing after Cancel.
  for (const auto& [section, key] : {std::pair{"Device", "VideoCapture"}, {"Device", "SoundCapture"},
                                     {"Device", "SoundLevel"}, {"DirectX", "OffscreenSize"},
                                     {"DirectX", "Mipmap"}, {"Export", "fps"}})
    EXPECT_EQ("<missing>", folder.ReadIni(section, key)) << section << "/" << key;
}

}  // namespace
}  // namespace apptest
