/*
 * A frameless tool window that sets itself as the global g_pMainFrame, paints a dark background,
 * holds the preview child and runs the closing sequence. A close request from the window system is
 * ignored and queued onto the event loop instead; OnClose then stops the render thread once and
 * hides the window. Modal state nests through a counter, so only the outermost begin and end
 * change whether the window is enabled. Commands reach the app and the screen view's engine
 * through globals, and each one checks those for null first.
 */
#include "MainFrame.h"

#include <QCloseEvent>
#include <QPalette>

#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "velmApp.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"

CMainFrame* g_pMainFrame = nullptr;

namespace {

// Writes only when the view, its engine and the engine's logger all exist, so this is harmless
// during start-up and shutdown.
void Trace(const char* text) {
  if (g_pScreenView && g_pScreenView->GetEngine() && g_pScreenView->GetEngine()->GetLogger())
    g_pScreenView->GetEngine()->GetLogger()->WriteMessage(1, text);
}

}  // namespace

CMainFrame::CMainFrame() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) { g_pMainFrame = this; }

CMainFrame::~CMainFrame() {
  // Clears the global only when it still points here.
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

bool CMainFrame::Create() {
  setWindowTitle("velmora");
  setGeometry(640, 0, 250, 740);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(32, 32, 40));
  setPalette(palette);
  setAutoFillBackground(true);
  // The preview child of the scene-control pane: 80 x 60, showing the 64 x 64 pos-1 picture.
  m_pPreview = new velmPictureWidget(this);
  m_pPreview->setGeometry(8, 370, 80, 60);
  return true;
}

void CMainFrame::BeginModalState() {
  // Post-increment means only the 0 to 1 step disables; two nested begins leave depth 2 and a
  // single disable.
  if (m_iModalDepth++ == 0) setEnabled(false);
}

void CMainFrame::EndModalState() {
  // The depth check keeps an extra end at depth 0 from going negative.
  if (m_iModalDepth > 0 && --m_iModalDepth == 0) setEnabled(true);
}

void CMainFrame::OnClose() {
  // m_bClosed makes repeated queued closes run the sequence once.
  if (m_bClosed) return;
  Trace("OnClose start");
  m_bClosed = true;
  if (g_pScreenView) g_pScreenView->StopRenderThread();
  hide();
  Trace("OnClose quit");
}

void CMainFrame::PostClose() {
  QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Ignoring the event stops Qt from closing the widget now; the queued call finishes the job.
  event->ignore();
  PostClose();
}

void CMainFrame::OnPlayMode() {
  if (CvelmApp* app = velmGetApp()) app->SetPlayMode(!app->IsPlayMode());
}

void CMainFrame::OnClear() {
  if (!g_pScreenView || !g_pScreenView->GetEngine()) return;
  g_pScreenView->GetEngine()->AllHide(0);
  g_pScreenView->GetEngine()->AllHide(1);
}
