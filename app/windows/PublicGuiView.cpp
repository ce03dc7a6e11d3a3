#include "PublicGuiView.h"

#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "velmWorkingPos.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "SkinButton.h"
#include "velmApp.h"
#include "velmFontCache.h"
#include "velmScreenView.h"
#include "velmSkin.h"

namespace {

const QRect kTempoBox(0, 16, 40, 20);

// The layer whose group holds the value: a slot's edits and its stored entry name that layer.
CQelALTShortCutBaseManager* LayerOf(const CQelValueBase* value) {
  const CQelParameter* group = value ? value->GetOwnerParameter() : nullptr;
  return group ? group->GetOwner() : nullptr;
}

}  // namespace

CPublicGuiView::CPublicGuiView(QWidget* parent)
    : velmSkinPane(parent, "publicguiview", QPoint(320, 480)),
      m_controls(this, [this](QWidget* control) { OnControl(control); }) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto button = [this](int id, QPoint cells, QSize size) {
    auto* b = new CSkinButton(this, CSkinButton::Push, id);
    b->SetSkin(cells, size);
    b->show();
    return b;
  };
  const QPoint assignCells[kSlots] = {{0, 183}, {135, 183}, {270, 183}};
  for (int k = 0; k < kSlots; ++k) {
    m_pAssign[k] = button(kAssignIds[k], assignCells[k], QSize(27, 26));
    QObject::connect(m_pAssign[k], &QAbstractButton::clicked, this, [this, k] {
      AssignSlot(k, g_pMainFrame ? g_pMainFrame->GetSelectedValue() : nullptr);
    });
  }
  m_pTap = button(kTapId, {0, 140}, {62, 43});
  m_pTempoUp = button(kTempoUpId, {320, 120}, {20, 9});
  m_pTempoDown = button(kTempoDownId, {320, 129}, {20, 9});
  // The tap is taken on the press: its time is the beat.
  QObject::connect(m_pTap, &QAbstractButton::pressed, this, [this] { OnTap(); });
  QObject::connect(m_pTempoUp, &QAbstractButton::clicked, this, [this] { OnTempoUp(); });
  QObject::connect(m_pTempoDown, &QAbstractButton::clicked, this, [this] { OnTempoDown(); });
  Layout();
}

CPublicGuiView::~CPublicGuiView() {
  for (CPublicSlot*& slot : m_pSlot) {
    delete slot;
    slot = nullptr;
  }
}

void CPublicGuiView::SetEngine(CQelRenderEngine* engine) {
  m_pEngine = engine;
  m_tempo.SetEngine(engine);
}

CQelRenderEngine* CPublicGuiView::GetEngine() const {
  if (m_pEngine) return m_pEngine;
  return g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
}

CSkinButton* CPublicGuiView::GetButton(int id) const {
  for (int k = 0; k < kSlots; ++k)
    if (kAssignIds[k] == id) return m_pAssign[k];
  if (id == kTapId) return m_pTap;
  if (id == kTempoUpId) return m_pTempoUp;
  if (id == kTempoDownId) return m_pTempoDown;
  return nullptr;
}

void CPublicGuiView::Layout() {
  const int w = width();
  for (int k = 0; k < kSlots; ++k) m_pAssign[k]->setGeometry(w - 27, 6 + 26 * k, 27, 26);
  m_pTap->setGeometry(0, 41, 62, 43);
  m_pTempoUp->setGeometry(42, 16, 20, 9);
  m_pTempoDown->setGeometry(42, 27, 20, 9);
}

void CPublicGuiView::resizeEvent(QResizeEvent*) { Layout(); }

void CPublicGuiView::DeleteSlot(int k) {
  CPublicSlot* slot = m_pSlot[k];
  if (!slot) return;
  m_pSlot[k] = nullptr;
  if (slot->value) {
    // Another slot showing the same value keeps it public under its own index.
    int other = -1;
    for (int j = 0; j < kSlots; ++j)
      if (m_pSlot[j] && m_pSlot[j]->value == slot->value) other = j;
    if (other < 0)
      slot->value->SetPublicIndex(kEmpty);
    else if (slot->value->GetPublicIndex() == k)
      slot->value->SetPublicIndex(static_cast<BYTE>(other));
  }
  m_slotOf.erase(slot->control);
  m_controls.Release(slot->control);
  delete slot;
}

void CPublicGuiView::CreateSlot(int k, BYTE classType, const char* layerName, CQelValueBase* value) {
  auto* slot = new CPublicSlot;
  slot->classType = classType;
  slot->layerName = layerName;
  slot->valueName = value->GetPropertyName();
  slot->value = value;
  slot->control = m_controls.Acquire(value, SlotControlRect(k), velmWorkingPos());
  if (slot->control) m_slotOf[slot->control] = k;
  m_pSlot[k] = slot;
}

void CPublicGuiView::AssignSlot(int k, CQelValueBase* value) {
  if (k < 0 || k >= kSlots || !value) return;
  CQelALTShortCutBaseManager* layer = LayerOf(value);
  if (!layer && g_pMainFrame) layer = g_pMainFrame->GetCurrentLayer();
  if (!layer) return;
  DeleteSlot(k);
  CreateSlot(k, layer->GetClassType() == 1 ? 1 : 0, layer->GetInstanceID(), value);
  update(68, 6 + 26 * k, 293 - 68, 26);
}

void CPublicGuiView::ClearSlots() {
  for (int k = 0; k < kSlots; ++k) DeleteSlot(k);
  update();
}

void CPublicGuiView::Refresh(CQelValueBase* value) {
  const int pos = velmWorkingPos();
  for (CPublicSlot* slot : m_pSlot)
    if (slot && (!value || slot->value == value)) m_controls.Show(slot->control, slot->value, pos, true);
}

void CPublicGuiView::OnControl(QWidget* control) {
  const auto found = m_slotOf.find(control);
  if (found == m_slotOf.end() || !m_pSlot[found->second]) return;
  CQelValueBase* value = m_pSlot[found->second]->value;
  velmValueControls::Apply(control, value, velmWorkingPos());
  if (g_pMainFrame)
    g_pMainFrame->OnValueChanged(value);
  else
    Refresh(value);
}

bool CPublicGuiView::Serialize(bool skip, CArchive& ar) {
  if (ar.IsStoring()) {
    for (int k = 0; k < kSlots; ++k) {
      CPublicSlot* slot = m_pSlot[k];
      CQelParameter* group = slot && slot->value ? slot->value->GetOwnerParameter() : nullptr;
      if (!group) {
        ar << kEmpty;
        continue;
      }
      ar << static_cast<BYTE>(k);
      slot->value->SetPublicIndex(static_cast<BYTE>(k));
      ar << slot->classType;
      ar << slot->layerName;
      ar << CString(group->GetParameterCaption());
      ar << static_cast<BYTE>(group->GetIndex(slot->value));
    }
    return true;
  }
  // The whole block is read before anything changes, so a cut block leaves the slots as they are.
  StoredSlot entries[kSlots];
  ReadBlock(ar, entries);
  if (skip) return true;
  for (int k = 0; k < kSlots; ++k) DeleteSlot(k);
  CQelRenderEngine* engine = GetEngine();
  for (int k = 0; k < kSlots; ++k) {
    const StoredSlot& e = entries[k];
    if (!e.used || !engine) continue;
    CQelALTShortCutBaseManager* layer = nullptr;
    if (e.classType != 0)
      layer = engine->QueryMixer(e.layer);
    else
      layer = engine->QueryRender(e.layer);
    CQelParameter* group = layer ? layer->QueryParameter(e.group) : nullptr;
    CQelValueBase* value = group ? group->GetVariable(e.index) : nullptr;
    if (!value) continue;
    CreateSlot(k, e.classType != 0 ? 1 : 0, e.layer, value);
    value->SetPublicIndex(static_cast<BYTE>(k));
  }
  update(68, 6, 361 - 68, 84 - 6);
  return true;
}

void CPublicGuiView::ReadBlock(CArchive& ar, StoredSlot (&stored)[kSlots]) {
  for (int k = 0; k < kSlots; ++k) {
    BYTE marker = kEmpty;
    ar >> marker;
    if (marker != k) continue;
    StoredSlot& slot = stored[k];
    slot.used = true;
    ar >> slot.classType >> slot.layer >> slot.group >> slot.index;
  }
}

void CPublicGuiView::SerializeEmpty(CArchive& ar) {
  if (ar.IsStoring()) {
    for (int k = 0; k < kSlots; ++k) ar << kEmpty;
    return;
  }
  StoredSlot ignored[kSlots];
  ReadBlock(ar, ignored);
}

void CPublicGuiView::SetBpm(int bpm) {
  m_tempo.SetEngine(GetEngine());
  m_tempo.SetBpm(bpm);
  RepaintTempo();
}

void CPublicGuiView::OnTap() {
  m_tempo.SetEngine(GetEngine());
  if (m_tempo.Tap()) RepaintTempo();
}

void CPublicGuiView::OnTempoUp() {
  m_tempo.SetEngine(GetEngine());
  if (m_tempo.StepUp()) RepaintTempo();
}

void CPublicGuiView::OnTempoDown() {
  m_tempo.SetEngine(GetEngine());
  if (m_tempo.StepDown()) RepaintTempo();
}

void CPublicGuiView::RepaintTempo() { update(kTempoBox); }

void CPublicGuiView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  QPainter painter(this);
  painter.setFont(velmPanelFont(10));
  for (int k = 0; k < kSlots; ++k) {
    if (!m_pSlot[k]) continue;
    velmSkin::Draw(painter, QRect(68, 6 + 26 * k, 64, 26), 225, 439);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(78, 6 + 26 * k, 132 - 78, 26), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(static_cast<const char*>(m_pSlot[k]->valueName)));
  }
  painter.setPen(QColor(0, 0, 0));
  painter.setBrush(QColor(204, 204, 204));
  painter.drawRect(kTempoBox.adjusted(0, 0, -1, -1));
  painter.setFont(velmPanelFont(12));
  painter.drawText(kTempoBox, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(static_cast<const char*>(m_tempo.GetText())));
}
