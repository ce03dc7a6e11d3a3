#include "MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "DIBImage.h"
#include "DShowMakeMovieByVFW32.h"
#include "DShowRenderSound.h"
#include "QelLogger.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"
#include "SceneBank.h"
#include "Take.h"
#include "mfc/carchive.h"
#include "mfc/cexception.h"
#include "mfc/cfile.h"
#include "mfc/cmemfile.h"
#include "mfc/cstorefile.h"
#include "LayerSelectView.h"
#include "MediaView.h"
#include "PropertyScrollView.h"
#include "SceneControlView.h"
#include "velmApp.h"
#include "velmCommandIds.h"
#include "velmDialogs.h"
#include "velmFileReport.h"
#include "velmMenu.h"
#include "velmPictureWidget.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmUIServices.h"

CMainFrame* g_pMainFrame = nullptr;

namespace {

void Trace(const char* text) {
  if (g_pScreenView && g_pScreenView->GetEngine() && g_pScreenView->GetEngine()->GetLogger())
    g_pScreenView->GetEngine()->GetLogger()->WriteMessage(1, text);
}

CQelRenderEngine* Engine() { return g_pScreenView ? g_pScreenView->GetEngine() : nullptr; }

bool IsPlayMode() {
  CvelmApp* app = velmGetApp();
  return app ? app->IsPlayMode() : true;
}

// The commands' save prompts and the closing sequence's are captioned differently.
constexpr const char* kCommandCaption = "VELMORA";
constexpr const char* kCloseCaption = "velmora";

// When a menu command may run, besides the take state being idle.
enum class Rule { Idle, TakeChanged, SceneChanged, MediaChanged, TakeHasEvents, EditMode, Always, MediaPane };

struct MenuCommand {
  WORD id;
  const char* text;
  Rule rule;
};

// Menu 128, in menu order; 0 is a separator.
constexpr MenuCommand kFileMenu[] = {
    {ID_TAKE_OPEN, "ﾃｲｸを開く...", Rule::Idle},
    {ID_TAKE_SAVE, "ﾃｲｸの保存", Rule::TakeChanged},
    {ID_TAKE_SAVE_AS, "ﾃｲｸに名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_SCENE_OPEN, "ｼｰﾝを開く...", Rule::Idle},
    {ID_SCENE_SAVE, "ｼｰﾝの保存", Rule::SceneChanged},
    {ID_SCENE_SAVE_AS, "ｼｰﾝに名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_MEDIA_OPEN, "ﾒﾃﾞｨｱを開く...", Rule::Idle},
    {ID_MEDIA_SAVE, "ﾒﾃﾞｨｱの保存", Rule::MediaChanged},
    {ID_MEDIA_SAVE_AS, "ﾒﾃﾞｨｱに名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_MOVIE_EXPORT, "ﾑｰﾋﾞｰ出力...", Rule::TakeHasEvents},
    {0, nullptr, Rule::Idle},
    {ID_SETTINGS, "環境設定...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", Rule::Idle},
};
constexpr MenuCommand kControlMenu[] = {
    {ID_APPLY_TO_SCREEN, "ｽｸﾘｰﾝﾋﾞｭｰに反映\tCtrl+G", Rule::EditMode},
    {ID_PLAY_MODE, "ﾌﾟﾚｲﾓｰﾄﾞの変更\tCtrl+M", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_CLEAR, "ﾌﾞﾛｰをｸﾘｱ\tEsc", Rule::Idle},
    {ID_CLEAR_SCENE_PROPERTIES, "ｼｰﾝﾌﾟﾛﾊﾟﾃｨをｸﾘｱ", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_SCREEN_MODE, "画面のﾓｰﾄﾞを変更 ...\tCtrl+P", Rule::Always},
};
constexpr MenuCommand kHelpMenu[] = {
    {ID_APP_ABOUT, "Velmora のﾊﾞｰｼﾞｮﾝ情報(&A)...", Rule::Idle},
};
// Menu 130.
constexpr MenuCommand kScenePopup[] = {
    {ID_SCENE_OPEN, "読み込み...", Rule::Idle},
    {ID_SCENE_SAVE, "保存", Rule::SceneChanged},
    {ID_SCENE_SAVE_AS, "名前を付けて保存...", Rule::Idle},
};
constexpr MenuCommand kMediaPopup[] = {
    {ID_MEDIA_OPEN, "読み込み...", Rule::Idle},
    {ID_MEDIA_SAVE, "保存", Rule::MediaChanged},
    {ID_MEDIA_SAVE_AS, "名前を付けて保存...", Rule::Idle},
    {0, nullptr, Rule::Idle},
    {ID_MEDIA_REPLACE, "置き換え...", Rule::MediaPane},
    {ID_MEDIA_DELETE, "削除", Rule::MediaPane},
    {ID_MEDIA_RELOAD, "再読み込み", Rule::MediaPane},
    {0, nullptr, Rule::Idle},
    {ID_MEDIA_DEFAULT, "初期設定に戻す", Rule::MediaPane},
};

struct MenuTable {
  const MenuCommand* begin;
  const MenuCommand* end;
};

constexpr MenuTable kMenuTables[] = {
    {std::begin(kFileMenu), std::end(kFileMenu)},       {std::begin(kControlMenu), std::end(kControlMenu)},
    {std::begin(kHelpMenu), std::end(kHelpMenu)},       {std::begin(kScenePopup), std::end(kScenePopup)},
    {std::begin(kMediaPopup), std::end(kMediaPopup)},
};

const MenuCommand* FindCommand(UINT id) {
  for (const MenuTable& table : kMenuTables)
    for (const MenuCommand* c = table.begin; c != table.end; ++c)
      if (id != 0 && c->id == id) return c;
  return nullptr;
}

// File dialog filters: the Qt form of "ﾃｲｸﾌｧｲﾙ (*.tcf)|*.tcf||" and its kin, with the default
// extension added when the name has none.
struct FileKind {
  const char* filter;
  const char* extension;
};

FileKind FileKindOf(UINT id) {
  switch (id) {
    case ID_TAKE_OPEN:
    case ID_TAKE_SAVE_AS: return {"ﾃｲｸﾌｧｲﾙ (*.tcf)", "tcf"};
    case ID_SCENE_OPEN:
    case ID_SCENE_SAVE_AS: return {"ｼｰﾝﾌｧｲﾙ (*.snf)", "snf"};
    case ID_MEDIA_OPEN:
    case ID_MEDIA_SAVE_AS: return {"ﾒﾃﾞｨｱﾌｧｲﾙ (*.mcf)", "mcf"};
    default: return {"AVI (*.avi);;All Files (*.*)", "avi"};
  }
}

std::string WithExtension(std::string path, const char* extension) {
  if (path.empty()) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += std::string(".") + extension;
  return path;
}

// The menu bar: a double-click on its free part, the band above the client area, closes.
class CloseBandMenuBar : public QMenuBar {
 public:
  CloseBandMenuBar(CMainFrame* frame) : QMenuBar(frame), m_pFrame(frame) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && !actionAt(event->position().toPoint())) {
      m_pFrame->OnCloseBandDoubleClick();
      return;
    }
    QMenuBar::mouseDoubleClickEvent(event);
  }

 private:
  CMainFrame* m_pFrame;
};

void LogMenu(const QMenu* menu, const std::string& path) {
  std::ofstream out(path, std::ios::app);
  out << menu->title().toStdString() << '\n';
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) out << '\t' << action->text().toStdString() << '\n';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and layout

CMainFrame::CMainFrame()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      m_pSceneBank(std::make_unique<SceneBank>()),
      m_pTake(std::make_unique<Take>()),
      m_pSoundTrack(std::make_unique<CDShowRenderSound>()),
      m_pExportImage(std::make_unique<CDIBImage>()) {
  g_pMainFrame = this;
  if (CvelmApp* app = velmGetApp()) app->QueryFont("MS UI Gothic", 12, 400, this, 0, 0, 1);
}

CMainFrame::~CMainFrame() {
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

bool CMainFrame::Create() {
  setWindowTitle("Vym");
  setObjectName("mainframe");
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(20, 22, 28));
  setPalette(palette);
  setAutoFillBackground(true);
  CreateMenus();
  CreatePanes();
  setGeometry(640, 0, 250, 740);
  LayoutPanes();
  return true;
}

void CMainFrame::CreateMenus() {
  CvelmApp* app = velmGetApp();
  const int menuHeight = app ? app->GetMenuHeight() : 19;
  m_pMenuBar = new CloseBandMenuBar(this);
  m_pMenuBar->setObjectName("menubar");
  m_pMenuBar->setNativeMenuBar(false);
  m_pMenuBar->setFixedHeight(menuHeight);
  velmStyleMenuBar(m_pMenuBar);

  auto fill = [this](QMenu* menu, const MenuCommand* begin, const MenuCommand* end) {
    for (const MenuCommand* c = begin; c != end; ++c) {
      if (c->id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(c->text));
      const UINT id = c->id;
      action->setData(id);
      connect(action, &QAction::triggered, this, [this, id] {
        if (IsCommandEnabled(id)) OnCommand(id);
      });
    }
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    // Tests that drive the running program from outside read the menus it opened from here.
    if (const char* log = std::getenv("VELMORA_MENU_LOG"))
      connect(menu, &QMenu::aboutToShow, this, [menu, path = std::string(log)] { LogMenu(menu, path); });
  };
  auto add = [&](const char* title, const MenuCommand* begin, const MenuCommand* end) {
    QMenu* menu = new velmMenu(QString::fromUtf8(title), this);
    fill(menu, begin, end);
    m_pMenuBar->addMenu(menu);
  };
  add("ﾌｧｲﾙ(&F)", std::begin(kFileMenu), std::end(kFileMenu));
  add("ｺﾝﾄﾛｰﾙ(&C)", std::begin(kControlMenu), std::end(kControlMenu));
  add("ﾍﾙﾌﾟ(&H)", std::begin(kHelpMenu), std::end(kHelpMenu));

  m_pScenePopup = new velmMenu("Scene", this);
  fill(m_pScenePopup, std::begin(kScenePopup), std::end(kScenePopup));
  m_pMediaPopup = new velmMenu("Media", this);
  fill(m_pMediaPopup, std::begin(kMediaPopup), std::end(kMediaPopup));
}

void CMainFrame::CreatePanes() {
  m_pClient = new QWidget(this);
  m_pClient->setObjectName("client");
  m_pLayerSelectView = new CLayerSelectView(m_pClient);
  m_pPropertyScrollView = new CPropertyScrollView(m_pClient);
  m_pPropertyScrollView->resize(250, 160);
  m_pSceneControlView = new CSceneControlView(m_pClient);
  m_pMediaView = new CMediaView(m_pClient);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanes();
}

void CMainFrame::LayoutPanes() {
  if (!m_pMenuBar || !m_pClient) return;
  const int menuHeight = m_pMenuBar->height();
  m_pMenuBar->setGeometry(0, 0, width(), menuHeight);
  m_pClient->setGeometry(0, menuHeight, width(), height() - menuHeight);
  const int w = m_pClient->width();
  if (m_pLayerSelectView) m_pLayerSelectView->setGeometry(0, 0, w, 190);
  if (m_pPropertyScrollView) m_pPropertyScrollView->setGeometry(0, 190, w, 160);
  if (m_pSceneControlView) m_pSceneControlView->setGeometry(0, 350, w, 92);
  if (m_pMediaView) m_pMediaView->setGeometry(0, 442, w, 280);
}

QAction* CMainFrame::FindAction(UINT id) const {
  if (!m_pMenuBar) return nullptr;
  for (QAction* top : m_pMenuBar->actions())
    if (QMenu* menu = top->menu())
      for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
  for (QMenu* menu : {m_pScenePopup, m_pMediaPopup})
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->data().toUInt() == id) return action;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Services for the panes

void CMainFrame::SetCurrentLayer(CQelALTShortCutBaseManager* layer) {
  if (layer == m_pCurrentLayer) return;
  m_pCurrentLayer = layer;
  if (m_pPropertyScrollView) m_pPropertyScrollView->SetLayer(layer);
  if (m_pMediaView) m_pMediaView->Refresh();
}

CQelValueBase* CMainFrame::GetSelectedValue() const {
  return m_pPropertyScrollView ? m_pPropertyScrollView->GetSelectedValue() : nullptr;
}

velmPictureWidget* CMainFrame::GetPreviewWindow() const {
  return m_pSceneControlView ? m_pSceneControlView->GetPreviewWindow() : nullptr;
}

CQelParameter* CMainFrame::QueryMediaGroup(int category) const {
  static constexpr const char* kGroups[] = {"COMMONMOVIE",   "COMMON3DMODEL", "COMMONQUICKTIME", "COMMONTEXT",
                                            "COMMONTEXTURE", "COMMONCUBEMAP", "COMMONBUMP",      "COMMONPICTURE"};
  if (!m_pCurrentLayer || category < 0 || category >= 8) return nullptr;
  return m_pCurrentLayer->QueryParameter(kGroups[category]);
}

namespace {

CQel_PlugInCommValue* MediaValueOf(CQelParameter* group) {
  CQelValueBase* value = group ? group->GetVariable(0) : nullptr;
  return value && value->GetVariableType() == 0 ? static_cast<CQel_PlugInCommValue*>(value) : nullptr;
}

}  // namespace

bool CMainFrame::SetMediaSlot(int category, int slot) {
  CQel_PlugInCommValue* value = MediaValueOf(QueryMediaGroup(category));
  if (!value) return false;
  const int pos = IsPlayMode() ? 0 : 1;
  if (value->GetData(pos) == slot) return false;
  value->SetData(pos, slot);
  OnValueChanged(value);
  return true;
}

void CMainFrame::GetMediaSlot(int category, int& slotPos0, int& slotPos1) const {
  slotPos0 = slotPos1 = -1;
  const CQel_PlugInCommValue* value = MediaValueOf(QueryMediaGroup(category));
  if (!value) return;
  slotPos0 = value->GetData(0);
  slotPos1 = IsPlayMode() ? -1 : value->GetData(1);
}

void CMainFrame::OnValueChanged(CQelValueBase* value) {
  if (value && IsPlayMode()) {
    if (m_byTakeState == kTakeRecording) AddTakeValueEvent(value);
    if (value->GetVariableType() == 2 && g_pTakePlayerFrm) g_pTakePlayerFrm->UpdateLamps();
  }
  if (m_pPropertyScrollView) m_pPropertyScrollView->RefreshValue(value);
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->RefreshPublicValue(value);
}

void CMainFrame::AddTakeValueEvent(CQelValueBase* value) {
  CQelParameter* group = value->GetOwnerParameter();
  // The event names the layer whose group holds the value: a public slot may show a value of
  // another layer than the current one, and playback looks the value up by that name.
  CQelALTShortCutBaseManager* layer = group ? group->GetOwner() : nullptr;
  if (!layer || (layer->GetClassType() != 0 && layer->GetClassType() != 1)) layer = m_pCurrentLayer;
  if (!layer || !group) return;
  CMemFile* body = GetTakeData()->AddValueEvent(GetTime(), layer->GetClassType() == 1, layer->GetInstanceID(),
                                                group->GetParameterCaption(), group->GetIndex(value));
  if (!body) return;
  CArchive ar(body, CArchive::store);
  value->Serialize(0, ar);
  ar.Close();
}

void CMainFrame::OnLayerChanged(CQelALTShortCutBaseManager* layer) {
  if (!layer || !IsPlayMode()) return;
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->UpdateLamps();
  if (m_byTakeState == kTakeRecording) AddTakeLayerEvent(layer);
}

void CMainFrame::AddTakeLayerEvent(CQelALTShortCutBaseManager* layer) {
  const bool mixer = layer->GetClassType() == 1;
  if (!mixer && layer->GetClassType() != 0) return;
  CMemFile* body = GetTakeData()->AddLayerEvent(GetTime(), mixer, layer->GetInstanceID());
  if (!body) return;
  CArchive ar(body, CArchive::store);
  if (mixer)
    static_cast<CQelMixerBase*>(layer)->Serialize(0, ar);
  else
    static_cast<CQelRenderBase*>(layer)->Serialize(0, ar);
  ar.Close();
}

void CMainFrame::ShowMediaFileName(const char* path, bool saved) {
  if (m_pMediaView) m_pMediaView->SetFileName(path, saved);
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->Refresh();
}

void CMainFrame::RefreshLayerPanes() {
  if (m_pLayerSelectView) m_pLayerSelectView->Refresh();
  if (m_pMediaView) m_pMediaView->Refresh();
}

void CMainFrame::ShowPlayedEvents() {
  if (m_pLayerSelectView) m_pLayerSelectView->update();
  if (m_pPropertyScrollView) m_pPropertyScrollView->RefreshValue(nullptr);
  if (g_pTakePlayerFrm) {
    g_pTakePlayerFrm->RefreshPublicValue(nullptr);
    g_pTakePlayerFrm->UpdateLamps();
  }
}

double CMainFrame::GetTime() const {
  if (m_timeSource) return m_timeSource();
  return g_pScreenView ? g_pScreenView->m_dTime.load() : 0.0;
}

TakeData* CMainFrame::GetTakeData() const { return m_pTake->GetData(); }

bool CMainFrame::IsTakeChanged() const { return GetTakeData()->IsChanged(); }

bool CMainFrame::IsSceneBankChanged() const { return m_pSceneBank->IsChanged(); }

bool CMainFrame::IsMediaSetChanged() const {
  return g_pScreenView && g_pScreenView->GetMediaManager() && g_pScreenView->GetMediaManager()->IsModified();
}

CString CMainFrame::GetMediaSetPath() const {
  MediaManager* media = g_pScreenView ? g_pScreenView->GetMediaManager() : nullptr;
  return media && media->GetMediaSet() ? media->GetMediaSet()->GetPath() : CString();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CMainFrame::IsCommandEnabled(UINT id) const {
  const MenuCommand* command = FindCommand(id);
  if (!command) return false;
  if (command->rule == Rule::Always) return true;
  if (command->rule == Rule::MediaPane) return m_pMediaView && m_pMediaView->IsCommandEnabled(id);
  if (m_byTakeState != kTakeIdle) return false;
  switch (command->rule) {
    case Rule::TakeChanged: return IsTakeChanged();
    case Rule::SceneChanged: return IsSceneBankChanged();
    case Rule::MediaChanged: return IsMediaSetChanged();
    case Rule::TakeHasEvents: return GetTakeData()->GetEventCount() > 0;
    case Rule::EditMode: return !IsPlayMode();
    default: return true;
  }
}

void CMainFrame::UpdateCommandStates() {
  if (!m_pMenuBar) return;
  auto update = [this](QMenu* menu) {
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) action->setEnabled(IsCommandEnabled(action->data().toUInt()));
  };
  for (QAction* top : m_pMenuBar->actions())
    if (top->menu()) update(top->menu());
  update(m_pScenePopup);
  update(m_pMediaPopup);
}

void CMainFrame::OnCommand(UINT id) {
  switch (id) {
    case ID_TAKE_OPEN: OnTakeOpen(); break;
    case ID_TAKE_SAVE: OnTakeSave(); break;
    case ID_TAKE_SAVE_AS: OnTakeSaveAs(); break;
    case ID_SCENE_OPEN: OnSceneOpen(); break;
    case ID_SCENE_SAVE: OnSceneSave(); break;
    case ID_SCENE_SAVE_AS: OnSceneSaveAs(); break;
    case ID_MEDIA_OPEN: OnMediaOpen(); break;
    case ID_MEDIA_SAVE: OnMediaSave(); break;
    case ID_MEDIA_SAVE_AS: OnMediaSaveAs(); break;
    case ID_MOVIE_EXPORT: OnMovieExport(); break;
    case ID_SETTINGS: OnSettings(); break;
    case ID_APP_EXIT: PostClose(); break;
    case ID_APPLY_TO_SCREEN: OnApplyToScreen(); break;
    case ID_PLAY_MODE: OnPlayMode(); break;
    case ID_CLEAR: OnClear(); break;
    case ID_CLEAR_SCENE_PROPERTIES:
      if (g_pTakePlayerFrm) g_pTakePlayerFrm->ClearPublicSlots();
      break;
    case ID_SCREEN_MODE: OnScreenModeDialog(); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_MEDIA_REPLACE:
    case ID_MEDIA_DELETE:
    case ID_MEDIA_RELOAD:
    case ID_MEDIA_DEFAULT:
      if (m_pMediaView) m_pMediaView->OnCommand(id);
      break;
    default: break;
  }
}

bool CMainFrame::StoredOrLetGo(bool changed, UINT textId, const char* caption, bool (CMainFrame::*store)()) {
  if (!changed) return true;
  BeginModalState();
  const int answer = velmUIServices().MessageBox(velmLoadString(textId).str(), caption,
                                                 MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNOCANCEL);
  EndModalState();
  if (answer == IDCANCEL) return false;
  return answer != IDYES || (this->*store)();
}

std::string CMainFrame::AskOpenPath(UINT id, const char* initial) {
  const FileKind kind = FileKindOf(id);
  return velmUIServices().OpenFileName("", initial ? initial : "", kind.filter);
}

std::string CMainFrame::AskSavePath(UINT id, const char* initial) {
  const FileKind kind = FileKindOf(id);
  return WithExtension(velmUIServices().SaveFileName("", initial ? initial : "", kind.filter), kind.extension);
}

void CMainFrame::OnTakeOpen() {
  if (!StoredOrLetGo(IsTakeChanged(), IDS_TAKE_CHANGED, kCommandCaption, &CMainFrame::OnTakeSave)) return;
  const std::string path = AskOpenPath(ID_TAKE_OPEN, nullptr);
  if (path.empty()) return;
  if (!LoadTakeFile(path.c_str())) return;
  GetTakeData()->SetPath(path.c_str());
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->OnTakeLoaded();
}

bool CMainFrame::OnTakeSave() {
  const CString path = GetTakeData()->GetPath();
  if (path.IsEmpty()) return OnTakeSaveAs();
  return StoreTakeFile(path);
}

bool CMainFrame::OnTakeSaveAs() {
  const std::string path = AskSavePath(ID_TAKE_SAVE_AS, nullptr);
  if (path.empty()) return false;
  BYTE flags = GetTakeData()->GetFlags();
  if (!velmRunTakeInfoDialog(this, flags)) return false;
  TakeData* take = GetTakeData();
  const bool changed = take->IsChanged() || flags != take->GetFlags();
  take->SetFlags(flags);
  take->SetChanged(true);
  if (StoreTakeFile(path.c_str())) return true;
  // A store that did not happen leaves the take as changed as it was: one already stored
  // elsewhere does not ask to be stored again at the close.
  take->SetChanged(changed);
  return false;
}

void CMainFrame::OnSceneOpen() {
  if (!StoredOrLetGo(IsSceneBankChanged(), IDS_SCENE_CHANGED, kCommandCaption, &CMainFrame::OnSceneSaveAs)) return;
  const std::string path = AskOpenPath(ID_SCENE_OPEN, m_pSceneBank->GetPath());
  if (!path.empty()) LoadSceneFile(path.c_str());
}

// A bank without a file (loaded from a take) asks where it goes.
bool CMainFrame::OnSceneSave() {
  const CString path = m_pSceneBank->GetPath();
  return path.IsEmpty() ? OnSceneSaveAs() : StoreSceneFile(path);
}

bool CMainFrame::OnSceneSaveAs() {
  const std::string path = AskSavePath(ID_SCENE_SAVE_AS, nullptr);
  return !path.empty() && StoreSceneFile(path.c_str());
}

void CMainFrame::OnMediaOpen() {
  if (!StoredOrLetGo(IsMediaSetChanged(), IDS_MEDIA_CHANGED, kCommandCaption, &CMainFrame::OnMediaSaveAs)) return;
  if (!velmConfirm("LOAD_MEDIA", IDS_MEDIA_LOAD_CONFIRM, false)) return;
  const std::string path = AskOpenPath(ID_MEDIA_OPEN, nullptr);
  if (!path.empty()) LoadMediaFile(path.c_str());
}

// A media set without a file (loaded from a take) asks where it goes.
bool CMainFrame::OnMediaSave() {
  const CString path = GetMediaSetPath();
  return path.IsEmpty() ? OnMediaSaveAs() : StoreMediaFile(path);
}

bool CMainFrame::OnMediaSaveAs() {
  const std::string path = AskSavePath(ID_MEDIA_SAVE_AS, GetMediaSetPath());
  return !path.empty() && StoreMediaFile(path.c_str());
}

void CMainFrame::OnSettings() {
  QWidget* parent = g_pScreenView ? g_pScreenView->GetOutputWindow() : nullptr;
  if (velmRunSettingsSheet(parent)) velmConfirm("MODIFIED_CONFIG", IDS_SETTINGS_CHANGED, true);
}

void CMainFrame::OnAbout() { velmRunAboutBox(this); }

void CMainFrame::OnScreenModeDialog() {
  int mode = g_pScreenView ? g_pScreenView->GetScreenMode() : 0;
  if (velmRunScreenSizeDialog(this, mode) && g_pScreenView) g_pScreenView->SetScreenMode(mode);
}

void CMainFrame::OnApplyToScreen() { ApplyToScreen(); }

void CMainFrame::ApplyToScreen() {
  CQelRenderEngine* engine = Engine();
  if (!engine) return;
  CMemFile own(1024);
  CMemFile* file = &own;
  if (m_byTakeState == kTakeRecording)
    if (CMemFile* body = GetTakeData()->AddEngineEvent(GetTime())) file = body;
  {
    velmScreenView::FrameHold hold;
    engine->SetTransitionType(m_iTransitionType, m_fTransitionTime);
    try {
      {
        CArchive store(file, CArchive::store);
        engine->Serialize(1, store);
        store.Close();
      }
      file->SeekToBegin();
      CArchive load(file, CArchive::load);
      engine->Serialize(0, load);
    } catch (const CException&) {
      Trace("apply to screen: the preview could not be copied");
    }
  }
  if (m_pLayerSelectView) m_pLayerSelectView->update();
  if (m_pMediaView) m_pMediaView->update();
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->UpdateLamps();
}

void CMainFrame::OnPlayMode() {
  CvelmApp* app = velmGetApp();
  if (!app) return;
  app->SetPlayMode(!app->IsPlayMode());
  if (app->IsPlayMode() && m_pMediaView) m_pMediaView->update();
  if (m_pLayerSelectView) m_pLayerSelectView->Reset();
  if (m_pMediaView) m_pMediaView->Refresh();
  if (m_pSceneControlView) m_pSceneControlView->UpdatePlayMode();
}

void CMainFrame::OnClear() {
  if (CQelRenderEngine* engine = Engine()) {
    velmScreenView::FrameHold hold;
    engine->AllHide(0);
    engine->AllHide(1);
    // The take gets the cleared output too, so its playback shows what was on screen: as a cut,
    // like the key's, not with the scene's transition.
    if (m_byTakeState == kTakeRecording) {
      if (CMemFile* body = GetTakeData()->AddEngineEvent(GetTime())) {
        int type = 0;
        float bars = 0.0f;
        engine->GetTransitionInformation(type, bars);
        engine->SetTransitionType(type, 0.0f);
        try {
          CArchive ar(body, CArchive::store);
          engine->Serialize(0, ar);
          ar.Close();
        } catch (const CException&) {
          Trace("clear: the output could not be recorded");
        }
        engine->SetTransitionType(type, bars);
      }
    }
  }
  if (m_pLayerSelectView) m_pLayerSelectView->update();
}

void CMainFrame::OnTakeRecord() {
  if (m_byTakeState != kTakeIdle) return;
  if (g_pTakePlayerFrm)
    g_pTakePlayerFrm->Record();
  else
    StartRecording();
}

void CMainFrame::SetTakeState(BYTE state) {
  m_byTakeState = state;
  // Store and clear are offered only at rest.
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->Refresh();
}

void CMainFrame::OnTakeStopOrPlay() {
  if (m_byTakeState != kTakeIdle) {
    if (g_pTakePlayerFrm)
      g_pTakePlayerFrm->Stop();
    else
      StopTake();
  } else if (g_pTakePlayerFrm) {
    g_pTakePlayerFrm->PlayIfAny();
  }
}

// ---------------------------------------------------------------------------------------------
// Scene and media set files

bool CMainFrame::LoadSceneFile(const char* path) {
  // Read into a bank of its own: a file that fails leaves the scenes in hand as they were.
  auto loaded = std::make_unique<SceneBank>();
  bool ok = false;
  int osError = ENOENT;
  if (path && *path) {
    try {
      CFile file;
      CFileException failure;
      if (file.Open(path, CFile::modeRead | CFile::shareDenyNone, &failure)) {
        osError = 0;
        CArchive ar(&file, CArchive::load);
        // Bytes behind the 36 slots are no part of a bank the program wrote.
        ok = loaded->Serialize(ar) && ar.GetBytesLeft() == 0;
      } else if (failure.m_lOsError > 0) {
        osError = static_cast<int>(failure.m_lOsError);
      }
    } catch (const CFileException& error) {
      ok = false;
      if (error.m_lOsError > 0) osError = static_cast<int>(error.m_lOsError);
    } catch (const CException&) {
      ok = false;
    }
  }
  CvelmApp* app = velmGetApp();
  if (ok) {
    loaded->SetPath(path);
    loaded->SetChanged(false);
    m_pSceneBank->Swap(*loaded);
    if (app) app->SetSettingPath("SCENE", "SCF_PATH", path);
  } else {
    // The key keeps what it named: a bank missing at start opens again once it is back.
    velmReportFileFailure(IDS_SCENE_LOAD_FAILED, "Can not load the scene file", path, osError);
  }
  if (g_pSceneSelectFrm) {
    const CString shown = m_pSceneBank->GetPath();
    g_pSceneSelectFrm->ShowFileName(shown.IsEmpty() ? nullptr : static_cast<const char*>(shown), false);
    // Every slot may have changed: the grid shows the bank now in hand.
    if (ok) g_pSceneSelectFrm->Refresh();
  }
  return ok;
}

bool CMainFrame::StoreSceneFile(const char* path) {
  bool stored = false;
  int osError = ENOENT;
  if (path && *path) {
    // Stored whole: a store that fails anywhere leaves the file that was there as it was.
    CStoreFile file;
    CFileException failure;
    if (file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, &failure)) {
      try {
        CArchive ar(&file, CArchive::store);
        stored = m_pSceneBank->Serialize(ar);
        ar.Close();
        if (stored) file.Close();
      } catch (const CException&) {
        stored = false;
      }
      osError = file.GetOsError();
    } else {
      osError = failure.m_lOsError > 0 ? static_cast<int>(failure.m_lOsError) : 0;
    }
  }
  CvelmApp* app = velmGetApp();
  if (stored) {
    if (app) app->SetSettingPath("SCENE", "SCF_PATH", path);
    m_pSceneBank->SetPath(path);
    m_pSceneBank->SetChanged(false);
  } else {
    // SCF_PATH keeps naming the bank file, which the failed store left whole. The bank keeps
    // its changes: they have not been stored anywhere.
    m_pSceneBank->SetChanged(true);
    velmReportFileFailure(IDS_SCENE_STORE_FAILED, "Can not store the scene file", path, osError);
  }
  // A failed store leaves the bank named by its file, which is whole.
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->ShowFileName(stored ? path : static_cast<const char*>(m_pSceneBank->GetPath()), true);
  return stored;
}

bool CMainFrame::LoadMediaFile(const char* path) {
  CvelmApp* app = velmGetApp();
  int osError = 0;
  const HRESULT hr = g_pScreenView ? g_pScreenView->LoadMediaSet(path, &osError) : E_FAIL;
  if (hr == velmScreenView::kMediaSetRefused) {
    // Nothing was let go: the media set, its file and the show stay as they were.
    velmReportFileFailure(IDS_MEDIA_LOAD_KEPT, "Can not load the media set", path, osError);
    return false;
  }
  if (FAILED(hr)) {
    if (app) app->SetSettingString("MEDIA", "MCF_PATH", "");
    velmReportFileFailure(IDS_MEDIA_LOAD_FAILED, "Can not load the media of the media set", path,
                          "the media could not be made ready");
    if (m_pMediaView) m_pMediaView->SetFileName(nullptr, false);
    return false;
  }
  if (app) app->SetSettingPath("MEDIA", "MCF_PATH", path);
  if (m_pMediaView) m_pMediaView->SetFileName(path, false);
  return true;
}

bool CMainFrame::StoreMediaFile(const char* path) {
  CvelmApp* app = velmGetApp();
  int osError = ENOENT;
  const bool stored = g_pScreenView && path && *path && SUCCEEDED(g_pScreenView->SaveMediaSet(path, &osError));
  if (!stored) {
    velmReportFileFailure(IDS_MEDIA_STORE_FAILED, "Can not store the media set file", path, osError);
    // The media set keeps the file it had, whole, and shows its name.
    if (m_pMediaView) m_pMediaView->SetFileName(GetMediaSetPath(), true);
    return false;
  }
  if (app) app->SetSettingPath("MEDIA", "MCF_PATH", path);
  if (m_pMediaView) m_pMediaView->SetFileName(path, true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The message loop's calls: idle tick, closing, modal state

void CMainFrame::OnIdleTick() {
  const double t = GetTime();
  auto stop = [] {
    if (g_pTakePlayerFrm)
      g_pTakePlayerFrm->Stop();
    else if (g_pMainFrame)
      g_pMainFrame->StopTake();
  };
  if (m_byTakeState == kTakePlaying && !GetTakeData()->Play(t, false)) stop();
  float elapsed = -1.0f;
  if (m_byTakeState != kTakeIdle) {
    elapsed = static_cast<float>(t - GetTakeData()->GetStartTime());
    if (elapsed > kTakeLimitSeconds) stop();
  }
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->UpdateTakeDisplay(Engine(), elapsed);
}

void CMainFrame::OnClose() {
  if (m_bClosed) return;
  Trace("OnClose start");
  // Whatever is not stored when asked to be keeps the program open: nothing is lost on the way out.
  if (!StoredOrLetGo(IsTakeChanged(), IDS_TAKE_CHANGED, kCloseCaption, &CMainFrame::OnTakeSave)) return;
  if (!StoredOrLetGo(IsSceneBankChanged(), IDS_SCENE_CHANGED, kCloseCaption, &CMainFrame::OnSceneSave)) return;
  if (!StoredOrLetGo(IsMediaSetChanged(), IDS_MEDIA_CHANGED, kCloseCaption, &CMainFrame::OnMediaSave)) return;
  m_bClosed = true;
  m_pSoundTrack.reset();
  m_pMovieWriter.reset();
  m_pExportImage.reset();
  m_pCurrentLayer = nullptr;
  delete m_pLayerSelectView;
  m_pLayerSelectView = nullptr;
  delete m_pPropertyScrollView;
  m_pPropertyScrollView = nullptr;
  delete m_pMediaView;
  m_pMediaView = nullptr;
  if (g_pScreenView) g_pScreenView->StopRenderThread();
  delete m_pSceneControlView;
  m_pSceneControlView = nullptr;
  hide();
  Trace("OnClose quit");
}

void CMainFrame::PostClose() {
  QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
}

void CMainFrame::OnCloseBandDoubleClick() {
  if (m_byTakeState == kTakeIdle) PostClose();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  PostClose();
}

void CMainFrame::BeginModalState() {
  if (m_iModalDepth++ == 0) setEnabled(false);
}

void CMainFrame::EndModalState() {
  if (m_iModalDepth > 0 && --m_iModalDepth == 0) setEnabled(true);
}
