// The converter end to end: open a DXF, watch it in the preview, scale it, capture the icon,
// save it as Qmx and read it back; Qmx files opened again; refused files; the recent-file list.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QFileDialog>
#include <QPushButton>

#include "DX8w52PrimObj_Mesh.h"
#include "ImportMesh.h"
#include "QmxModelHolder.h"
#include "converter_fixture.h"
#include "uiservices/QtUIServices.h"
#include "win/profile.h"
#include "win/storefile.h"

namespace convertertest {
namespace {

// The preview background as a 5-5-5 pixel.
constexpr WORD kBackground555 = (102 >> 3) << 10 | (119 >> 3) << 5 | (136 >> 3);

// The DIB is stored bottom-up, so row yFromTop of a 128-high image is stored row 127 - yFromTop.
// pitch comes from BytesPerLine for 16 bits, and memcpy reads the two bytes without an unaligned
// WORD access.
WORD Pixel16(const CDIBImage& image, int x, int yFromTop) {
  const DWORD pitch = CDIBImage::BytesPerLine(image.GetWidth(), 16);
  WORD p;
  std::memcpy(&p, image.GetBits() + (image.GetHeight() - 1 - yFromTop) * pitch + x * 2, 2);
  return p;
}

// The cube spans 4 to 6, so its mean position is (5, 5, 5) and the saved vertices must come back
// centred at ±1.
TEST_F(ConverterTest, DxfIsPreviewedScaledCapturedSavedAndReadBack) {
  // Off the origin, so that saving shows the recentring.
  const std::string dxf = Write("cube.DXF", CubeDxf(4.0f, 6.0f));
  ASSERT_TRUE(OpenModel(dxf));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(preview->IsImported());
  EXPECT_TRUE(frame->m_pSaveAction->isEnabled());
  EXPECT_TRUE(view->m_pBackface->isEnabled());
  EXPECT_TRUE(view->m_pReverse->isEnabled());

  // Numerator 0 shrinks the model to almost nothing.
  QImage picture = Frame();
  ASSERT_EQ(picture.size(), preview->size());
  EXPECT_LT(ModelPixels(picture), 20);

  // Going by the formula, (100, 99) gives 100 / 100 + 0.0001 = 1.0001.
  SetScale(100, 99);
  EXPECT_FLOAT_EQ(view->Scale(), 100.0f / 100.0f + 0.0001f);
  picture = Frame();
  const int big = ModelPixels(picture);
  EXPECT_GT(big, 2000);
  SetScale(50, 99);
  // This shows a smaller scale after a larger one really shrinks the model and is not applied on
  // top of the last result.
  EXPECT_LT(ModelPixels(Frame()), big) << "scaling must start from the unscaled model each time";
  SetScale(100, 99);
  // Going back to the same scale must give about the same coverage, within a quarter of the
  // earlier count.
  EXPECT_NEAR(ModelPixels(Frame()), big, big / 4);

  // The icon: the scene drawn once into 128 x 128 and turned into 5-5-5.
  EXPECT_EQ(preview->m_IconImage.GetWidth(), 128);
  // A pixel value of 0 is black; the icon holds no picture until one is captured.
  EXPECT_EQ(Pixel16(preview->m_IconImage, 64, 64), 0) << "opening clears the icon";
  // The click only raises m_bCapture; the capture itself happens during the next rendered frame,
  // which lowers the flag again.
  view->m_pIconGet->click();
  EXPECT_TRUE(preview->m_bCapture);
  Frame();
  EXPECT_FALSE(preview->m_bCapture);
  // The corners of the 128 x 128 icon show the background converted to 5-5-5, so the model does
  // not reach the edges.
  EXPECT_EQ(Pixel16(preview->m_IconImage, 0, 0), kBackground555);
  EXPECT_EQ(Pixel16(preview->m_IconImage, 127, 127), kBackground555);
  EXPECT_NE(Pixel16(preview->m_IconImage, 64, 64), kBackground555);
  EXPECT_GT(ModelPixels(view->m_pIconWnd->Picture()), 50);

  const std::string qmx = (dir / "cube.qmx").string();
  ui.saveAnswers.push_back(qmx);
  frame->OnSaveQmx();
  EXPECT_TRUE(ui.messages.empty());

  CDX8w52PrimObj_Mesh saved;
  ASSERT_EQ(saved.LoadfromFile(qmx.c_str()), S_OK);
  EXPECT_TRUE(saved.IsCull());
  DWORD iconSize = 0;
  const BYTE* icon = saved.GetIconData(iconSize);
  ASSERT_EQ(iconSize, 4140u);
  ASSERT_EQ(view->m_pIconWnd->m_Icon.GetImageSize(), 4140u);
  // The stored icon is byte for byte the picture the icon window holds, not a second capture.
  EXPECT_EQ(std::memcmp(icon, view->m_pIconWnd->m_Icon.GetBits(), 4140), 0);
  WORD corner;
  std::memcpy(&corner, icon, 2);
  EXPECT_EQ(corner, kBackground555);
  std::memcpy(&corner, icon + 22 * 92 + 22 * 2, 2);
  EXPECT_NE(corner, kBackground555) << "the middle of the icon shows the model";

  // The file holds the device copy as shown: scaled by 1.0001 about the mean position (5, 5, 5).
  ID3DXMesh* shown = preview->m_pImportMesh->GetLocalMesh();
  ASSERT_EQ(saved.m_dwNumVertices, shown->GetNumVertices());
  ASSERT_EQ(saved.m_dwNumIndices, 36u);
  // Each vertex record is 32 bytes, and its first three floats are the position. A corner at 6
  // becomes 6 - 5 = 1, and after scaling it is 1.0001.
  std::vector<BYTE> records(shown->GetNumVertices() * 32);
  BYTE* p = nullptr;
  ASSERT_EQ(shown->LockVertexBuffer(D3DLOCK_READONLY, &p), S_OK);
  std::memcpy(records.data(), p, records.size());
  shown->UnlockVertexBuffer();
  for (std::size_t v = 0; v < records.size() / 32; ++v) {
    float pos[3];
    std::memcpy(pos, records.data() + v * 32, sizeof pos);
    for (float c : pos) EXPECT_NEAR(std::fabs(c), 1.0001f, 1e-4f);
  }
  std::ifstream in(qmx, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The device copy's vertex bytes must appear in the file as one unbroken run, so the file holds
  // exactly what was shown.
  EXPECT_NE(file.find(std::string(records.begin(), records.end())), std::string::npos);

  // Back faces kept: the file says so.
  view->m_pBackface->setChecked(false);
  EXPECT_FALSE(preview->m_bBackface);
  const std::string open = (dir / "open.qmx").string();
  ui.saveAnswers.push_back(open);
  frame->OnSaveQmx();
  CDX8w52PrimObj_Mesh unculled;
  ASSERT_EQ(unculled.LoadfromFile(open.c_str()), S_OK);
  EXPECT_FALSE(unculled.IsCull());
}

TEST_F(ConverterTest, QmxModelsOpenWithTheirIconOrBlack) {
  ASSERT_TRUE(OpenModel(Write("cube.dxf", CubeDxf(-1.0f, 1.0f))));
  SetScale(100, 99);
  view->OnIconGet();
  Frame();
  const std::string withIcon = (dir / "icon.qmx").string();
  ui.saveAnswers.push_back(withIcon);
  frame->OnSaveQmx();

  CDX8w52PrimObj_Mesh copy;
  ASSERT_EQ(copy.LoadfromFile(withIcon.c_str()), S_OK);
  // The copy's icon is dropped and saved under a new name, giving a Qmx file that has no icon.
  copy.SetIconData(0, nullptr);
  const std::string noIcon = (dir / "noicon.qmx").string();
  ASSERT_EQ(copy.SavetoFile(noIcon.c_str()), S_OK);

  ui.openAnswers.push_back(withIcon);
  frame->OnOpenQmx();
  ASSERT_NE(preview->m_pQmxModel, nullptr);
  // A Qmx model is not an import, so the back-face and reverse controls are disabled for it.
  EXPECT_FALSE(preview->IsImported());
  EXPECT_FALSE(view->m_pBackface->isEnabled());
  EXPECT_FALSE(view->m_pReverse->isEnabled());
  EXPECT_NE(Pixel16(preview->m_IconImage, 64, 64), 0) << "the stored icon is shown";
  EXPECT_EQ(Pixel16(preview->m_IconImage, 1, 1), kBackground555);
  // The camera moves instead of the model: s x 10 + 0.5.
  EXPECT_FLOAT_EQ(preview->m_fQmxDistance, view->Scale() * 10.0f + 0.5f);
  SetScale(20, 99);
  // 20 / 100 + 0.0001 = 0.2001, so the distance is 2.001 + 0.5 = 2.501.
  EXPECT_FLOAT_EQ(preview->m_fQmxDistance, (20.0f / 100.0f + 0.0001f) * 10.0f + 0.5f);
  EXPECT_GT(ModelPixels(Frame()), 2000);

  // Saving a Qmx model again keeps its geometry and takes the icon of now.
  view->OnIconGet();
  Frame();
  const std::string again = (dir / "again.qmx").string();
  ui.saveAnswers.push_back(again);
  frame->OnSaveQmx();
  CDX8w52PrimObj_Mesh reread;
  ASSERT_EQ(reread.LoadfromFile(again.c_str()), S_OK);
  EXPECT_EQ(reread.m_dwNumIndices, copy.m_dwNumIndices);
  DWORD size = 0;
  reread.GetIconData(size);
  EXPECT_EQ(size, 4140u);

  ui.openAnswers.push_back(noIcon);
  frame->OnOpenQmx();
  ASSERT_NE(preview->m_pQmxModel, nullptr);
  const CDIBImage& black = preview->m_IconImage;
  // With no stored icon, every byte of the icon image is zero.
  for (DWORD i = 0; i < black.GetImageSize(); ++i) ASSERT_EQ(black.GetBits()[i], 0) << i;
  EXPECT_TRUE(ui.messages.empty());
}

// The stored icon is only six bytes long. Opening the file must leave the icon black and not read
// the full icon size from those six bytes.
TEST_F(ConverterTest, ShortStoredIconIsNotReadPastItsEnd) {
  ASSERT_TRUE(OpenModel(Write("cube.dxf", CubeDxf(-1.0f, 1.0f))));
  const std::string path = (dir / "short.qmx").string();
  const BYTE tiny[6] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F};
  ASSERT_EQ(CDX8w52PrimObj_Mesh::SavetoFile(path.c_str(), preview->m_pImportMesh->GetLocalMesh(), nullptr, 0,
                                            nullptr, sizeof tiny, tiny, true),
            S_OK);
  ASSERT_TRUE(view->OpenQmx(path.c_str()));
  EXPECT_EQ(Pixel16(preview->m_IconImage, 64, 64), 0);
}

// A broken or empty DXF gives the refusal message. The mixed-case extension of empty.DxF is still
// taken as DXF. A broken .x file and an unknown .obj extension are refused with no message at all.
// In each case saving stays disabled and nothing enters the recent list.
TEST_F(ConverterTest, RefusedFilesLeaveNoModel) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> messages;
  };
  const std::string refused = "DXFを正しく認識できませんでした。";
  const std::vector<Case> cases = {
      {"broken.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\n", {refused}},
      {"empty.DxF", "", {refused}},
      {"broken.x", "xof 0303txt 0032\nMesh {", {}},
      {"cube.obj", CubeDxf(-1.0f, 1.0f), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    ui.captions.clear();
    EXPECT_FALSE(OpenModel(Write(c.name, c.bytes)));
    EXPECT_EQ(ui.messages, c.messages);
    // Any message that is shown must carry the program's caption.
    for (const auto& caption : ui.captions) EXPECT_EQ(caption, "QmxConvert");
    EXPECT_FALSE(frame->m_pSaveAction->isEnabled());
    EXPECT_TRUE(frame->RecentFiles().empty());
  }

  // A broken Qmx file shows nothing and drops the model that was there.
  ASSERT_TRUE(OpenModel(Write("cube.dxf", CubeDxf(-1.0f, 1.0f))));
  // The cube is loaded first, so this shows the broken Qmx file clears a model that was already
  // shown.
  ui.openAnswers.push_back(Write("broken.qmx", "not a model"));
  frame->OnOpenQmx();
  EXPECT_FALSE(preview->HasModel());
  EXPECT_FALSE(frame->m_pSaveAction->isEnabled());
  // Nothing to save: no dialog is asked.
  ui.requests.clear();
  frame->OnSaveQmx();
  EXPECT_TRUE(ui.requests.empty());
}

TEST_F(ConverterTest, FileDialogsShowTheirLabelsAsTheyStandAndAddTheDefaultExtension) {
  ASSERT_TRUE(OpenModel(Write("cube.dxf", CubeDxf(-1.0f, 1.0f))));
  Write("model.x", "");
  Write("model.qmx", "");
  ui.requests.clear();
  frame->OnFileOpen();
  frame->OnOpenQmx();
  frame->OnSaveQmx();
  ASSERT_EQ(ui.requests.size(), 3u);
  struct Case {
    bool save;
    QStringList labels;
    std::string suffix;
  };
  const Case cases[] = {
      {false, {"DXF 形式（*.dxf)", "X 形式 (*.x)"}, "x"},
      {false, {"Qmx 形式 (*.qmx)"}, "qmx"},
      {true, {"Qmx (*.qmx)", "All Files (*.*)"}, "qmx"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const UIFileRequest& request = ui.requests[i];
    SCOPED_TRACE(request.filter);
    EXPECT_EQ(request.save, cases[i].save);
    EXPECT_EQ(request.defaultSuffix, cases[i].suffix);
    // The dialog gets the request's filter string as it stands. ConfigureFileDialog is what must
    // keep the labels unchanged and add the default suffix.
    QFileDialog dialog(nullptr, "", QString::fromStdString(dir.string()), QString::fromStdString(request.filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    CQtUIServices::ConfigureFileDialog(dialog, request);
    // The non-native dialog's type list is found by its object name.
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int item = 0; item < types->count(); ++item) shown << types->itemText(item);
    EXPECT_EQ(shown, cases[i].labels);
    if (cases[i].save) continue;
    // A name typed without its extension opens the file with the default one. (Were it not
    // found, the dialog would say so in a box of its own: closed here so that the test ends.)
    QTimer::singleShot(2000, [] {
      // The timer closes any modal box after two seconds, so a missing file cannot leave the test
      // waiting on a box.
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    dialog.selectFile("model");
    // accept is called directly rather than by running the dialog, so no event loop is needed and
    // result() is set at once.
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    // "model" typed without an extension resolves to model.x or model.qmx, both written into the
    // folder above.
    EXPECT_EQ(dialog.selectedFiles().front().toStdString(), (dir / ("model." + cases[i].suffix)).string());
  }
}

TEST_F(ConverterTest, DeviceResetDropsTheModelAndTheCameraDistance) {
  ASSERT_TRUE(OpenModel(Write("cube.dxf", CubeDxf(-1.0f, 1.0f))));
  SetScale(100, 99);
  ASSERT_GT(ModelPixels(Frame()), 2000);
  preview->m_fQmxDistance = 7.0f;
  // After a reset the model is gone and the Qmx camera distance returns to 2.0, so the next frame
  // is pure background.
  ASSERT_EQ(preview->Reset3DEnvironment(), S_OK);
  EXPECT_FALSE(preview->HasModel());
  EXPECT_FLOAT_EQ(preview->m_fQmxDistance, 2.0f);
  EXPECT_EQ(ModelPixels(Frame()), 0);
  ASSERT_TRUE(OpenModel(Write("again.dxf", CubeDxf(-1.0f, 1.0f))));
  EXPECT_GT(ModelPixels(Frame()), 2000);
}

TEST_F(ConverterTest, SaveThatFailsIsReported) {
  ASSERT_TRUE(OpenModel(Write("cube.dxf", CubeDxf(-1.0f, 1.0f))));
  // The folder does not exist, so the message must carry the system's text for that error along
  // with the program's own text.
  ui.saveAnswers.push_back((dir / "no such folder" / "cube.qmx").string());
  frame->OnSaveQmx();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("Qmx形式で保存できませんでした。"), std::string::npos);
  EXPECT_NE(ui.messages[0].find("No such file or directory"), std::string::npos);

  // Saving over a model kept earlier: whichever step fails, the earlier file stays as it was
  // and the message names the file and the system's reason.
  const std::string kept = Write("kept.qmx", "earlier model bytes");
  for (const win::StoreStep step :
       {win::StoreStep::kCreate, win::StoreStep::kWrite, win::StoreStep::kFlush, win::StoreStep::kRename}) {
    ui.messages.clear();
    // The failure is armed for the file being saved over. It is cleared after each save so the
    // next step starts clean and later tests are unaffected.
    win::InjectStoreFailure(step, ENOSPC, kept);
    ui.saveAnswers.push_back(kept);
    frame->OnSaveQmx();
    win::ClearStoreFailure();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(kept), std::string::npos);
    EXPECT_NE(ui.messages[0].find(std::strerror(ENOSPC)), std::string::npos);
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier model bytes");
  }
  // rfind with position 0 tests whether the name starts with "kept.qmx."; no file left beside the
  // kept file may start that way.
  for (const auto& entry : fs::directory_iterator(dir))  // no new file is left beside it
    EXPECT_EQ(entry.path().filename().string().rfind("kept.qmx.", 0), std::string::npos) << entry.path();
}

// A grid of (columns + 1) x (rows + 1) shared points, two triangles per cell, then `extra`
// faces of three new points each.
std::string GridDxf(int columns, int rows, int extra) {
  // For columns 100 and rows 150 the grid has 101 x 151 shared points and 2 x 100 x 150 = 30000
  // triangles. Each extra face sits at its own height z = i + 1, so its three points are never
  // shared.
  std::vector<importtest::Pairs> faces;
  auto at = [](int x, int y) { return Corner{float(x), float(y), 0.0f}; };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      faces.push_back(importtest::Face({at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x + 1, y + 1)}));
      faces.push_back(importtest::Face({at(x, y), at(x + 1, y + 1), at(x, y + 1), at(x, y + 1)}));
    }
  for (int i = 0; i < extra; ++i) {
    const float z = float(i + 1);
    faces.push_back(importtest::Face({{0, 0, z}, {1, 0, z}, {0, 1, z}, {0, 1, z}}));
  }
  return importtest::Model(faces);
}

TEST_F(ConverterTest, VertexAndFaceLimits) {
  const std::string refused = "DXFを正しく認識できませんでした。";
  const std::string vertices = "頂点数が50000を超えています。このモデルは、Qmx形式には変換できません。";
  const std::string faces = "面数が30000を超えています。このモデルは、Qmx形式には変換できません。";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  // 101 x 151 points make 30000 faces; 2 x 4 points and 16664 faces of 3 new points make 50000
  // points, 3 x 3 points and as many faces 50001.
  const std::vector<Case> cases = {
      {"faces30000.dxf", GridDxf(100, 150, 0), {}},
      {"faces30001.dxf", GridDxf(100, 150, 1), {faces, refused}},
      {"vertices50000.dxf", GridDxf(1, 3, 16664), {}},
      {"vertices50001.dxf", GridDxf(2, 2, 16664), {vertices, refused}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    const bool opened = OpenModel(Write(c.name, c.text));
    // A file opens exactly when no message is expected. Going past a limit gives that limit's
    // message followed by the general refusal.
    EXPECT_EQ(opened, c.messages.empty());
    EXPECT_EQ(ui.messages, c.messages);
  }
}

TEST_F(ConverterTest, RecentFileListKeepsFourNewestFirstInTheIni) {
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) paths.push_back(Write("m" + std::to_string(i) + ".dxf", CubeDxf(-1.0f, 1.0f)));
  for (const auto& p : paths) ASSERT_TRUE(OpenModel(p));
  // Five files were opened, so the oldest, paths[0], has dropped off the four-entry list.
  EXPECT_EQ(frame->RecentFiles(), (std::vector<std::string>{paths[4], paths[3], paths[2], paths[1]}));
  // Opening one again brings it to the front without a duplicate.
  ASSERT_TRUE(OpenModel(paths[2]));
  const std::vector<std::string> expected{paths[2], paths[4], paths[3], paths[1]};
  EXPECT_EQ(frame->RecentFiles(), expected);

  const std::string ini = (dir / "QmxConvert.ini").string();
  // The list is written to the ini under File1 to File4, newest first.
  EXPECT_EQ(win::ReadProfileString("Recent File List", "File1", "", ini, 4096), paths[2]);
  EXPECT_EQ(win::ReadProfileString("Recent File List", "File4", "", ini, 4096), paths[1]);

  // Another start reads the same list, and an entry opens its file by its extension.
  frame->close();
  // A new frame on the same ini must read back the same order.
  frame = std::make_unique<CMainFrame>(ini);
  ASSERT_TRUE(frame->Create());
  view = frame->m_pView;
  preview = view->m_pPreview;
  EXPECT_EQ(frame->RecentFiles(), expected);
  EXPECT_TRUE(frame->OpenFile(paths[3]));
  EXPECT_TRUE(preview->IsImported());
  EXPECT_EQ(frame->RecentFiles().front(), paths[3]);
  // A file that has gone since is refused with the usual message and stays listed.
  fs::remove(paths[1]);
  ui.messages.clear();
  // The missing file is refused with exactly one message.
  EXPECT_FALSE(frame->OpenFile(paths[1]));
  EXPECT_EQ(ui.messages.size(), 1u);
}

TEST(RecentMenuText, LongPathsAreShortenedAroundTheFileName) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/models/star.dxf", "&1 /models/star.dxf"},
      {"/home/vj/shows/tonight/models/star.dxf", "&1 /home/.../models/star.dxf"},
      {"/home/vj/a_very_long_folder_name_indeed/star.dxf", "&1 /home/.../star.dxf"},
      {"/home/vj/a_file_name_longer_than_thirty_characters.dxf", "&1 a_file_name_longer_than_thirty_characters.dxf"},
      {"/shows/R&B/star.dxf", "&1 /shows/R&&B/star.dxf"},
  };
  // Index 0 is shown as "&1". A long folder part is shortened to the first folder, "...", and as
  // many folders before the name as fit. A name that is too long on its own is shown alone. An
  // ampersand in the path is doubled so the menu shows it as a plain character.
  for (const auto& c : cases) EXPECT_EQ(CMainFrame::RecentMenuText(0, c.path).toStdString(), c.shown) << c.path;
  EXPECT_EQ(CMainFrame::RecentMenuText(3, "/m.x").toStdString(), "&4 /m.x");
}

}  // namespace
}  // namespace convertertest
