/*
 * Presents the show's public slots and its tempo. The show comes from the caller, otherwise from
 * the frame, otherwise the pane owns one. Each used slot gets a control from velmValueControls,
 * stored in m_pControl alongside the value it was made for in m_pShown; FollowSlots reconciles
 * them whenever the show signals a slot change. Edits go to the show's working pos and are
 * reported to the frame. The tap and tempo buttons call the show, and its tempo signal repaints
 * only the tempo box.
 */
#include "PublicGuiView.h"

#include <QPaintEvent>
#include <QPainter>

#include "QelValueBase.h"
#include "SkinButton.h"
#include "velmFontCache.h"
#include "velmEngineDoor.h"
#include "velmSkin.h"
#include "velmWorkingPos.h"

namespace {

constexpr QRect kTempoBox = velmSkin::Rect(skin::kPcTempo);

}  // namespace

CPublicGuiView::CPublicGuiView(QWidget* parent, IvelmFrameServices* frame, velmShow* show)
    : velmSkinPane(parent, "publicguiview", velmSkin::Origin(skin::kPublic)),
      m_controls(this, [this](QWidget* control) { OnControl(control); }) {
  m_pFrame = frame;
  m_pShow = show ? show : frame ? frame->GetShow() : nullptr;
  if (!m_pShow) {
    m_pOwnShow = std::make_unique<velmShow>();
    m_pShow = m_pOwnShow.get();
  }
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto button = [this](int id, QPoint cells, QSize size) {
    auto* b = new CSkinButton(this, CSkinButton::Push, id);
    b->SetSkin(cells, size);
    b->show();
    return b;
  };
  for (int k = 0; k < kSlots; ++k) {
    m_pAssign[k] = button(kAssignIds[k], velmSkin::Origin(skin::kAssign[k]), velmSkin::Size(skin::kAssign[k]));
    // Each assign button puts the frame's selected value into its slot; without a frame, the value
    // is null.
    QObject::connect(m_pAssign[k], &QAbstractButton::clicked, this, [this, k] {
      AssignSlot(k, m_pFrame ? m_pFrame->GetSelectedValue() : nullptr);
    });
  }
  m_pTap = button(kTapId, velmSkin::Origin(skin::kTap), velmSkin::Size(skin::kTap));
  m_pTempoUp = button(kTempoUpId, velmSkin::Origin(skin::kTempoUp), velmSkin::Size(skin::kTempoUp));
  m_pTempoDown = button(kTempoDownId, velmSkin::Origin(skin::kTempoDown), velmSkin::Size(skin::kTempoDown));
  // The tap is taken on the press: its time is the beat.
  QObject::connect(m_pTap, &QAbstractButton::pressed, this, [this] { OnTap(); });
  QObject::connect(m_pTempoUp, &QAbstractButton::clicked, this, [this] { OnTempoUp(); });
  QObject::connect(m_pTempoDown, &QAbstractButton::clicked, this, [this] { OnTempoDown(); });
  // AssignSlot and ClearSlots only ask the show; the controls change when the show signals here.
  QObject::connect(m_pShow, &velmShow::publicSlotsChanged, this, [this] { FollowSlots(); });
  QObject::connect(m_pShow, &velmShow::tempoChanged, this, [this] { RepaintTempo(); });
  Layout();
  // Builds controls for any slots the show already holds.
  FollowSlots();
}

CPublicGuiView::~CPublicGuiView() {
  // The controls go with the pane; the show's slots stay.
  for (int k = 0; k < kSlots; ++k) ReleaseControl(k);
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
  // The assign buttons sit at the right edge in 26-pixel rows, so slot 2 is at y 58.
  for (int k = 0; k < kSlots; ++k) m_pAssign[k]->setGeometry(w - 27, 6 + 26 * k, 27, 26);
  m_pTap->setGeometry(0, 41, 62, 43);
  m_pTempoUp->setGeometry(42, 16, 20, 9);
  m_pTempoDown->setGeometry(42, 27, 20, 9);
}

void CPublicGuiView::resizeEvent(QResizeEvent*) { Layout(); }

const velmPublicSlots::Slot* CPublicGuiView::GetSlot(int k) const {
  return m_pShow->GetPublicSlots().IsUsed(k) ? &m_pShow->GetPublicSlots().Get(k) : nullptr;
}

void CPublicGuiView::ReleaseControl(int k) {
  QWidget* control = m_pControl[k];
  m_pControl[k] = nullptr;
  m_pShown[k] = nullptr;
  if (!control) return;
  m_slotOf.erase(control);
  m_controls.Release(control);
}

void CPublicGuiView::FollowSlots() {
  const int pos = velmWorkingPos(m_pShow);
  // A slot that keeps its value shows where it is heading; a new one its value as it is.
  CQelValueBase* values[kSlots] = {};
  // All reads happen under one hold, and the widget changes happen after it.
  velmValueControls::Reading readings[kSlots];
  {
    velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "read the public values");
    for (int k = 0; k < kSlots; ++k) {
      const velmPublicSlots::Slot* slot = GetSlot(k);
      values[k] = slot ? slot->value : nullptr;
      // Empty slots are not read. Targets are read only when the slot still holds the value its
      // control was made for.
      if (values[k]) readings[k] = velmValueControls::Read(values[k], pos, values[k] == m_pShown[k]);
    }
  }
  for (int k = 0; k < kSlots; ++k) {
    // When the value is the same, the control is kept and updated in place.
    if (values[k] == m_pShown[k]) {
      if (m_pControl[k]) m_controls.Show(m_pControl[k], readings[k]);
      continue;
    }
    // When the value changed or the slot emptied, the old control is released first, then a new
    // one is created for the new value, if any.
    ReleaseControl(k);
    if (!values[k]) continue;
    m_pShown[k] = values[k];
    m_pControl[k] = m_controls.Acquire(readings[k], SlotControlRect(k));
    // Acquire may return no control; such a slot gets no map entry, so OnControl never receives
    // it.
    if (m_pControl[k]) m_slotOf[m_pControl[k]] = k;
  }
  update();
}

void CPublicGuiView::AssignSlot(int k, CQelValueBase* value) { m_pShow->AssignPublicSlot(k, value); }

void CPublicGuiView::ClearSlots() { m_pShow->ClearPublicSlots(); }

void CPublicGuiView::Refresh(CQelValueBase* value) {
  const int pos = velmWorkingPos(m_pShow);
  bool shows[kSlots] = {};
  velmValueControls::Reading readings[kSlots];
  {
    velmEngineDoor::Hold hold(m_pShow->GetEngineDoor(), "read the public values");
    for (int k = 0; k < kSlots; ++k) {
      // A slot is shown again when it has a control and, if a value is given, holds that value.
      shows[k] = m_pControl[k] && (!value || m_pShown[k] == value);
      if (shows[k]) readings[k] = velmValueControls::Read(m_pShown[k], pos, true);
    }
  }
  for (int k = 0; k < kSlots; ++k)
    if (shows[k]) m_controls.Show(m_pControl[k], readings[k]);
}

void CPublicGuiView::OnControl(QWidget* control) {
  const auto found = m_slotOf.find(control);
  // Ignores widgets missing from the map and slots that have emptied since.
  if (found == m_slotOf.end() || !m_pShown[found->second]) return;
  CQelValueBase* value = m_pShown[found->second];
  velmValueControls::Apply(control, value, velmWorkingPos(m_pShow), m_pShow->GetEngineDoor());
  // With a frame, the frame handles the change; without one, the pane redraws the edited value
  // itself.
  if (m_pFrame)
    m_pFrame->OnValueChanged(value);
  else
    Refresh(value);
}

void CPublicGuiView::SetBpm(int bpm) { m_pShow->SetBpm(bpm); }

void CPublicGuiView::OnTap() { m_pShow->Tap(); }

void CPublicGuiView::OnTempoUp() { m_pShow->StepTempoUp(); }

void CPublicGuiView::OnTempoDown() { m_pShow->StepTempoDown(); }

void CPublicGuiView::RepaintTempo() { update(kTempoBox); }

void CPublicGuiView::paintEvent(QPaintEvent* event) {
  velmSkinPane::paintEvent(event);
  QPainter painter(this);
  painter.setFont(velmPanelFont(10));
  for (int k = 0; k < kSlots; ++k) {
    const velmPublicSlots::Slot* slot = GetSlot(k);
    if (!slot) continue;
    // Only used slots get the label background and the value name, drawn between x 78 and 132,
    // where the slot's control begins.
    velmSkin::Draw(painter, QRect(skin::kPcSlotX, skin::kPcSlotY + 26 * k, 64, 26), skin::kRowLabel.x, skin::kRowLabel.y);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(78, 6 + 26 * k, 132 - 78, 26), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(static_cast<const char*>(slot->valueName)));
  }
  painter.setPen(QColor(0, 0, 0));
  painter.setBrush(QColor(204, 204, 204));
  // The outline is drawn one pixel smaller so that its right and bottom edges stay inside the box.
  painter.drawRect(kTempoBox.adjusted(0, 0, -1, -1));
  painter.setFont(velmPanelFont(12));
  painter.drawText(kTempoBox, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(static_cast<const char*>(m_pShow->GetTempoText())));
}
