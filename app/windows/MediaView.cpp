/*
 * Drives the media pane: category radio buttons for the groups the frame reports for the current
 * layer, the grid of the selected category's slots, a popup menu button, and the media set's file
 * title. LayoutCategories rebuilds the buttons and selects the first one shown; Refresh reruns it
 * only when the current layer changed. Each media command is gated by IsCommandEnabled, which
 * needs an idle take state, and each handler repeats that test before acting through the screen
 * view's media manager. m_bModified records edits and is what enables reload.
 */
#include "MediaView.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "MediaGridView.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "SkinButton.h"
#include "velmMessage.h"
#include "velmSettings.h"
#include "velmCommandIds.h"
#include "velmPaneText.h"
#include "velmQtImage.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmSkin.h"
#include "velmStringTable.h"
#include "velmUIServices.h"

// Indexed by category number, in the same order as kCategoryPatterns and the button ids
// kFirstCategoryId + j.
const char* const CMediaView::kCategoryNames[kCategories] = {"Movie",   "3D-Model", "FLASH",   "Text",
                                                             "Texture", "CubeMap",  "BumpMap", "Picture"};
const char* const CMediaView::kCategoryPatterns[kCategories] = {
    "*.avi", "*.qmx|*.dxf", "*.swf", "*.swf", "*.bmp|*.tga|*.dds|*.jpg", "*.dds", "*.dds", "*.bmp"};

namespace {

constexpr QRect kTitleRect = velmSkin::Rect(skin::kMpTitle);

// Without a frame nothing counts as idle, so every media command is disabled in a pane made alone.
bool Idle(const IvelmFrameServices* frame) { return frame && frame->GetTakeState() == CMainFrame::kTakeIdle; }

MediaManager* Media(const IvelmFrameServices* frame) {
  velmScreenView* view = velmScreenViewOf(frame);
  return view ? view->GetMediaManager() : nullptr;
}

void ClearSceneSelection(const IvelmFrameServices* frame) {
  if (CvelmSceneSelectFrm* scenes = velmSceneSelectOf(frame)) scenes->ClearSelection();
}

}  // namespace

CMediaView::CMediaView(QWidget* parent, IvelmFrameServices* frame)
    : velmSkinPane(parent, "media", velmToolWindowSkinOrigin(0, skin::kMediaPaneY - skin::kMenuOffset)) {
  m_pFrame = frame;
  m_titleFont = velmPanelFont(13);
  const QFont buttonFont = velmPanelFont(10);
  // Buttons start hidden because LayoutCategories shows only the current layer's categories. The
  // first starts the radio group and is the only one that takes tab focus.
  for (int j = 0; j < kCategories; ++j) {
    auto* b = new CSkinButton(this, CSkinButton::Radio, kFirstCategoryId + j);
    b->SetGroupStart(j == 0);
    if (j == 0) b->setFocusPolicy(Qt::TabFocus);
    b->setText(kCategoryNames[j]);
    b->setFont(buttonFont);
    b->SetTextColor(Qt::white);
    b->m_crActiveText = QColor(255, 255, 0);
    b->resize(velmSkin::Size(skin::kCategory));
    b->SetSkin(velmSkin::Origin(skin::kCategory), velmSkin::Size(skin::kCategory));
    b->hide();
    connect(b, &CSkinButton::Command, this, [this, j] { SelectCategory(j); });
    m_pCategory[j] = b;
  }
  PlaceMenuButton();
}

// The menu button and the grid are created on the first call only; later calls just place and
// reskin them again.
void CMediaView::PlaceMenuButton() {
  if (!m_pMenuButton) {
    m_pMenuButton = new CSkinButton(this, CSkinButton::Push, kMediaMenuId);
    connect(m_pMenuButton, &CSkinButton::Command, this, [this] {
      QMenu* popup = m_pFrame ? m_pFrame->GetMediaPopup() : nullptr;
      if (popup) popup->popup(m_pMenuButton->mapToGlobal(QPoint(0, m_pMenuButton->height())));
    });
    m_pGrid = new CMediaGridView(this);
  }
  m_pMenuButton->setGeometry(QRect(QPoint(8, 259), velmSkin::Size(skin::kMediaMenu)));
  m_pMenuButton->SetSkin(velmSkin::Origin(skin::kMediaMenu), velmSkin::Size(skin::kMediaMenu));
  m_pGrid->setGeometry(8, 24, 233, 233);
}

void CMediaView::LayoutCategories() {
  // Remembered so that Refresh can tell when the selected layer changed.
  m_pLaidOutLayer = m_pFrame ? m_pFrame->GetCurrentLayer() : nullptr;
  for (CSkinButton* b : m_pCategory) {
    b->SetCheck(0);
    b->hide();
  }
  int shown = 0, first = -1;
  for (int j = 0; j < kCategories; ++j) {
    if (!m_pFrame || !m_pFrame->QueryMediaGroup(j)) continue;
    // Shown buttons pack to the left in 80-pixel steps. If only groups 2 and 5 exist, button 2
    // goes to x 4, button 5 goes to x 84, and category 2 is selected.
    m_pCategory[j]->move(4 + 80 * shown, 4);
    m_pCategory[j]->show();
    if (first < 0) first = j;
    ++shown;
  }
  if (first >= 0) {
    m_pCategory[first]->SetCheck(1);
    SelectCategory(first);
  } else {
    m_iCategory = -1;
    m_pGrid->ClearSelection();
    m_pGrid->update();
  }
}

// Changing category drops the grid's selected cell, because cell numbers belong to a single
// category.
void CMediaView::SelectCategory(int category) {
  m_iCategory = category;
  m_pGrid->ClearSelection();
  m_pGrid->update();
}

void CMediaView::Refresh() {
  // The category buttons follow the selected layer; the grid shows its slots on both pos.
  const void* layer = m_pFrame ? m_pFrame->GetCurrentLayer() : nullptr;
  if (layer != m_pLaidOutLayer) LayoutCategories();
  m_pGrid->update();
}

void CMediaView::SetFileName(const char* path, bool keep) {
  m_strTitle = velmFileTitle(path);
  update(kTitleRect);
  // Without keep, the buttons are laid out again and the first category is selected.
  if (!keep) LayoutCategories();
}

void CMediaView::DrawThumbnails(QPainter& painter, int category) const {
  MediaManager* media = Media(m_pFrame);
  const CDIBImage* thumbnails = media ? media->GetThumbnail(category) : nullptr;
  if (thumbnails) painter.drawImage(0, 0, velmToQImage(*thumbnails));
}

// Builds a Qt dialog filter: one labelled entry per pattern, then a catch-all *.* entry, all
// joined by ";;". Category 1 gives three entries (*.qmx, *.dxf and the catch-all); an out-of-range
// category gives only the catch-all.
QString CMediaView::ReplaceFilter(int category) {
  QStringList filters;
  if (category >= 0 && category < kCategories)
    for (const QString& pattern : QString(kCategoryPatterns[category]).split('|'))
      filters << QString::fromUtf8("ﾒﾃﾞｨｱﾌｧｲﾙ (%1)").arg(pattern);
  filters << QString::fromUtf8("全ての形式(*.*)");
  return filters.join(";;");
}

bool CMediaView::IsCommandEnabled(unsigned int id) const {
  const int cell = m_pGrid->GetSelected();
  switch (id) {
    case ID_MEDIA_REPLACE:
    case ID_MEDIA_DELETE:
      // Replace and delete need a category and a selected cell. In the texture category, cells 23
      // and 24 (from kFirstLiveTexture up) stay disabled.
      return Idle(m_pFrame) && m_iCategory >= 0 && cell >= 0 &&
             !(m_iCategory == kTextureCategory && cell >= kFirstLiveTexture);
    case ID_MEDIA_RELOAD: return Idle(m_pFrame) && m_bModified;
    case ID_MEDIA_DEFAULT: return Idle(m_pFrame);
    default: return false;
  }
}

void CMediaView::OnCommand(unsigned int id) {
  switch (id) {
    case ID_MEDIA_REPLACE: OnReplace(); break;
    case ID_MEDIA_DELETE: OnDelete(); break;
    case ID_MEDIA_RELOAD: OnReload(); break;
    case ID_MEDIA_DEFAULT: OnReset(); break;
    default: break;
  }
}

// Returns kRefused when there is no media manager, category or selected cell, so callers need no
// checks of their own.
MediaManager::EntryChange CMediaView::SetEntry(const char* path) {
  MediaManager* media = Media(m_pFrame);
  const int slot = m_pGrid->GetSelected();
  if (!media || m_iCategory < 0 || slot < 0) return MediaManager::EntryChange::kRefused;
  // The manager refuses the same file twice in a category, reports a file it cannot load, and
  // redraws the cell's thumbnail when the medium is in.
  return media->SetMediaEntry(m_iCategory, slot, path);
}

void CMediaView::OnReplace() {
  // Each handler repeats the enable test, so a call made while the command is disabled does
  // nothing.
  if (!IsCommandEnabled(ID_MEDIA_REPLACE)) return;
  const std::string path = velmUIServices().OpenFileName("", "", ReplaceFilter(m_iCategory).toStdString());
  // An empty path means the dialog gave no file; passing it on would delete the slot.
  if (path.empty()) return;
  switch (SetEntry(path.c_str())) {
    case MediaManager::EntryChange::kDone:
    case MediaManager::EntryChange::kLoading:  // the cell shows the new medium once it is in
      m_bModified = true;
      m_pGrid->update(CMediaGridView::CellRect(m_pGrid->GetSelected()));
      break;
    case MediaManager::EntryChange::kDuplicate:
      velmShowMessage(IDS_MEDIA_DUPLICATE, MB_ICONINFORMATION);
      break;
    case MediaManager::EntryChange::kRefused: break;  // the manager said why
  }
}

void CMediaView::OnDelete() {
  if (!IsCommandEnabled(ID_MEDIA_DELETE)) return;
  // The empty path deletes the slot. Any result other than kDone leaves the modified flag and the
  // cell unchanged.
  if (SetEntry("") != MediaManager::EntryChange::kDone) return;
  m_bModified = true;
  m_pGrid->update(CMediaGridView::CellRect(m_pGrid->GetSelected()));
}

// Shared ending for reload and defaults: the grid redraws and the scene selection is cleared
// whether or not the reset worked.
void CMediaView::AfterReload(bool ok) {
  if (!ok) {
    velmShowMessage(IDS_MEDIA_RESET_FAILED, MB_ICONEXCLAMATION);
  }
  m_pGrid->update();
  ClearSceneSelection(m_pFrame);
}

void CMediaView::OnReload() {
  if (!IsCommandEnabled(ID_MEDIA_RELOAD)) return;
  if (velmConfirm("MEDIA_RELOAD", IDS_MEDIA_RELOAD_CONFIRM, false)) {
    velmScreenView* view = velmScreenViewOf(m_pFrame);
    const bool ok = view && SUCCEEDED(view->ResetMediaSet());
    if (ok) {
      // The set now matches its file, so reload stays disabled until the next edit.
      m_bModified = false;
      LayoutCategories();
    }
    AfterReload(ok);
    return;
  }
  // When the reload is declined, the grid is still redrawn and the scene selection cleared.
  m_pGrid->update();
  ClearSceneSelection(m_pFrame);
}

void CMediaView::OnReset() {
  if (!IsCommandEnabled(ID_MEDIA_DEFAULT)) return;
  MediaManager* media = Media(m_pFrame);
  velmSettings* settings = velmGetSettings();
  // The defaults are rescanned from the program folder before the set is reset; without a manager
  // or settings, only the reset runs.
  if (media && settings) media->DefaultScan(settings->GetProgramFolder());
  velmScreenView* view = velmScreenViewOf(m_pFrame);
  const bool ok = view && SUCCEEDED(view->ResetMediaSet());
  if (ok) {
    // Unlike reload, this marks the set modified, which keeps reload enabled afterwards.
    m_bModified = true;
    LayoutCategories();
  }
  AfterReload(ok);
}

void CMediaView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  // Skips the title when there is none or when the dirty area misses the title field.
  if (m_strTitle.isEmpty() || !event->rect().intersects(kTitleRect)) return;
  QPainter painter(this);
  painter.setFont(m_titleFont);
  painter.setPen(QColor(100, 100, 100));
  // a few pixels inside the field, whose border would otherwise cut the first letter
  const QRect text = kTitleRect.adjusted(3, 0, -2, 0);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(m_titleFont).elidedText(m_strTitle, Qt::ElideRight, text.width()));
}
