// Settings changed through the sheet while the program runs act at its next start: the whole
// program is started, changed, closed and started again in this process.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "QelTextureManager.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "ui/velmConfigPropertySheet.h"
#include "ui/velmDialogLayout.h"

namespace apptest {
namespace {

using SettingsRestartTest = AppTest;

TEST_F(SettingsRestartTest, OffscreenSizeAndMipmapChosenInTheSheetActAfterARestart) {
  DWORD sizeBefore = 0, sizeAfterOK = 0, sizeAfterRestart = 0;
  bool mipmapBefore = true, mipmapAfterRestart = false;
  bool accepted = false;
  {
    LoopScript script({[&] {
                        if (OutputPictures() < 2) return false;
                        sizeBefore = g_pScreenView->GetOffscreenSize();
                        mipmapBefore = CQelTextureManager::m_fMakeMipmap;
                        CvelmConfigPropertySheet sheet(IDS_SETTINGS_CAPTION, g_pMainFrame, 0);
                        sheet.show();
                        velmGetDlgItem<QComboBox>(&sheet, 1064)->setCurrentIndex(1);
                        velmGetDlgItem<QCheckBox>(&sheet, 1065)->setChecked(true);
                        QTest::mouseClick(velmGetDlgItem<QPushButton>(&sheet, IDOK), Qt::LeftButton);
                        accepted = sheet.result() == QDialog::Accepted;
                        sizeAfterOK = g_pScreenView->GetOffscreenSize();
                        return true;
                      }},
                      std::chrono::seconds(60));
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_EQ("1", folder.ReadIni("DirectX", "OffscreenSize"));
  EXPECT_EQ("1", folder.ReadIni("DirectX", "Mipmap"));
  {
    LoopScript script({[&] {
                        if (OutputPictures() < 2) return false;
                        sizeAfterRestart = g_pScreenView->GetOffscreenSize();
                        mipmapAfterRestart = CQelTextureManager::m_fMakeMipmap;
                        return true;
                      }},
                      std::chrono::seconds(60));
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_TRUE(accepted);
  EXPECT_EQ(256u, sizeBefore);
  EXPECT_FALSE(mipmapBefore);
  EXPECT_EQ(256u, sizeAfterOK) << "nothing is applied to the running program";
  EXPECT_EQ(512u, sizeAfterRestart);
  EXPECT_TRUE(mipmapAfterRestart);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
}

}  // namespace
}  // namespace apptest
