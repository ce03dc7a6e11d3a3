// Settings that cannot be stored: the settings file stays as it was, every failed key is logged
// with the reason, and OK on the settings sheet (the operator asked for the store) says so.
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "QelSoundCaptureManager.h"
#include "DShowCaptureCamera.h"
#include "app_fixture.h"
#include "velmConfigPropertySheet.h"
#include "velmDialogLayout.h"
#include "velmPropPage_Device.h"
#include "velmFileReport.h"
#include "velmStringTable.h"
#include "win/storefile.h"

namespace apptest {
namespace {

class SettingsStoreFailureTest : public AppObjectTest {
 protected:
  void TearDown() override {
    win::ClearStoreFailure();
    AppObjectTest::TearDown();
  }
};

TEST_F(SettingsStoreFailureTest, AFailedSettingLeavesTheFileAndIsLoggedAndTheSheetSaysSo) {
  ASSERT_TRUE(app->SetSettingString("SCENE", "SCF_PATH", "bank.snf"));
  const std::string before = ReadFileBytes(folder.Ini());
  struct Case {
    win::StoreStep step;
    int error;
  };
  for (const Case c : {Case{win::StoreStep::kCreate, EACCES}, Case{win::StoreStep::kWrite, ENOSPC},
                       Case{win::StoreStep::kFlush, EIO}, Case{win::StoreStep::kRename, EROFS}}) {
    win::InjectStoreFailure(c.step, c.error, folder.Ini());
    ::testing::internal::CaptureStderr();  // no engine log here: the lines go to the terminal
    EXPECT_FALSE(app->SetSettingString("SCENE", "SCF_PATH", "other.snf"));
    EXPECT_FALSE(app->SetSettingInt("Export", "fps", 2));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app->GetSettingsError(), c.error);
    EXPECT_NE(said.find("[SCENE] SCF_PATH"), std::string::npos) << said;
    EXPECT_NE(said.find("[Export] fps"), std::string::npos) << said;
    EXPECT_NE(said.find(velmFileReason(c.error)), std::string::npos) << said;
    EXPECT_NE(said.find(folder.Ini()), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(folder.Ini()), before);
  }

  // OK on the sheet: the operator is told once, and the file is as it was.
  CDShowCaptureCamera camera;
  CQelSoundCaptureManager sound;
  camera.CreateInterfaces();
  {
    CvelmConfigPropertySheet sheet(IDS_SETTINGS_CAPTION, nullptr, 0);
    sheet.GetDevicePage()->SetCaptureSources(&camera, &sound);
    sheet.show();
    velmGetDlgItem<QCheckBox>(&sheet, 1065)->setChecked(true);
    win::InjectStoreFailure(win::StoreStep::kWrite, ENOSPC, folder.Ini());
    ::testing::internal::CaptureStderr();
    QTest::mouseClick(velmGetDlgItem<QPushButton>(&sheet, IDOK), Qt::LeftButton);
    ::testing::internal::GetCapturedStderr();
    win::ClearStoreFailure();
    // Closed as cancelled: nothing was stored, so no note about a restart may follow.
    EXPECT_EQ(QDialog::Rejected, sheet.result());
  }
  camera.FreeInterfaces();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{velmLoadString(IDS_SETTINGS_STORE_FAILED).str()});
  EXPECT_EQ(ReadFileBytes(folder.Ini()), before);
}

}  // namespace
}  // namespace apptest
