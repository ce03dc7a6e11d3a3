// The converter's main window on the offscreen platform, with a script answering its dialogs
// and a scratch folder for models and the recent-file list.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSlider>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "import_fixture.h"
#include "IconSnapshotWnd.h"
#include "QmxMainFrame.h"
#include "ModelPreviewWnd.h"
#include "Qel3DModelConvertView.h"
#include "uiservices/UIServices.h"

namespace convertertest {

namespace fs = std::filesystem;
using importtest::Corner;

// Answers the program's dialogs from queues the test fills beforehand, and records every message,
// caption and file request so that a test can check afterwards what the operator would have been
// shown. Each message box is answered with IDOK, whatever buttons it asked for.
class ScriptUI : public IUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT) override {
    messages.push_back(text);
    captions.push_back(caption);
    return IDOK;
  }
  // Every confirmation is accepted, and dontShowAgain is cleared so the program keeps asking.
  bool Confirm(const std::string&, bool, bool& dontShowAgain) override {
    dontShowAgain = false;
    return true;
  }
  // A save request takes its answer from saveAnswers and an open request takes it from
  // openAnswers, so a test can queue both kinds of answer without them mixing.
  std::string ChooseFile(const UIFileRequest& request) override {
    requests.push_back(request);
    return Next(request.save ? saveAnswers : openAnswers);
  }
  std::string BrowseFolder(const std::string&, const std::string&) override { return {}; }
  bool OpenURL(const std::string&) override { return false; }
  std::vector<UIFileRequest> requests;
  std::deque<std::string> openAnswers, saveAnswers;
  std::vector<std::string> messages, captions;

 private:
  // When a queue is empty the answer is an empty string, so a request the test did not expect gets
  // no path instead of reading front() of an empty deque.
  static std::string Next(std::deque<std::string>& answers) {
    if (answers.empty()) return {};
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
};

// The six sides of the cube from lo to hi, two triangles each.
inline std::string CubeDxf(float lo, float hi) {
  // Corners 0 to 3 lie at z = lo and corners 4 to 7 at z = hi; with lo 4 and hi 6 the cube spans 4
  // to 6 on each axis. Each quad is cut into the triangles (0,1,2) and (0,2,3). Face takes four
  // corners, so each triangle repeats its last corner. That gives 12 triangles in all.
  const Corner c[8] = {{lo, lo, lo}, {hi, lo, lo}, {hi, hi, lo}, {lo, hi, lo},
                       {lo, lo, hi}, {hi, lo, hi}, {hi, hi, hi}, {lo, hi, hi}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  std::vector<importtest::Pairs> faces;
  for (const auto& q : quads) {
    faces.push_back(importtest::Face({c[q[0]], c[q[1]], c[q[2]], c[q[2]]}));
    faces.push_back(importtest::Face({c[q[0]], c[q[2]], c[q[3]], c[q[3]]}));
  }
  return importtest::Model(faces);
}

// The QApplication is built once per process by the static initializer. argc and argv are static
// because QApplication keeps referring to them after construction. The platform is always forced
// to offscreen, while LIBGL_ALWAYS_SOFTWARE keeps any value that is already set.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_converter_app";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The background of the preview, RGB(102, 119, 136).
inline bool IsBackground(QRgb p, int tolerance = 4) {
  // A pixel counts as background when every channel is within the tolerance of its value; with the
  // default of 4, (100, 121, 139) counts and (97, 119, 136) does not.
  return std::abs(qRed(p) - 102) <= tolerance && std::abs(qGreen(p) - 119) <= tolerance &&
         std::abs(qBlue(p) - 136) <= tolerance;
}

// The count of non-background pixels serves as the tests' measure of how much of the picture the
// model covers.
inline int ModelPixels(const QImage& picture) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += IsBackground(picture.pixel(x, y)) ? 0 : 1;
  return n;
}

class ConverterTest : public testing::Test {
 protected:
  // The application must exist before any widget, and the UI services are installed before the
  // frame is built so that any dialog it raises goes to the script. If Create fails, the ASSERT
  // returns early and view and preview stay null.
  void SetUp() override {
    App();
    SetUIServices(&ui);
    frame = std::make_unique<CMainFrame>((dir / "QmxConvert.ini").string());
    ASSERT_TRUE(frame->Create()) << "no Direct3D preview";
    view = frame->m_pView;
    preview = view->m_pPreview;
  }
  // The error_code overload of remove_all reports a failed delete without throwing out of
  // TearDown.
  void TearDown() override {
    if (frame) frame->close();
    frame.reset();
    SetUIServices(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // The path is queued as the next open answer before OnFileOpen asks for a file. The result is
  // only whether the preview now holds a model.
  bool OpenModel(const std::string& path) {
    ui.openAnswers.push_back(path);
    frame->OnFileOpen();
    return preview->HasModel();
  }

  // One frame presented and handed to the widget.
  QImage Frame() {
    // processEvents lets the widget take the presented picture before GetPicture reads it.
    EXPECT_EQ(preview->Render3DEnvironment(), S_OK);
    QCoreApplication::processEvents();
    return preview->GetPicture();
  }

  // Going by the tests' expectations, the scale is numerator / (base + 1) + 0.0001, so (100, 99)
  // gives 1.0001 and (50, 99) gives 0.5001.
  void SetScale(int numerator, int base) {
    view->m_pScaleBase->setValue(base);
    view->m_pScale->setValue(numerator);
  }

  // The folder is made as each fixture is constructed. Its name carries the process id and the
  // test's name, so different tests and simultaneous runs never share files.
  fs::path dir = [] {
    fs::path d = fs::temp_directory_path() /
                 ("velmora_qmxconvert_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(d);
    return d;
  }();
  ScriptUI ui;
  std::unique_ptr<CMainFrame> frame;
  CQel3DModelConvertView* view = nullptr;
  CModelPreviewWnd* preview = nullptr;
};

}  // namespace convertertest
