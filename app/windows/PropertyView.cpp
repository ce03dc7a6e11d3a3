/*
 * Builds one row per value of the layer's shown parameter groups, each row being a label button
 * and a control from velmValueControls, and maps both widgets back to their row. Values are read
 * from the engine under one hold of its door, and the widgets are created after the hold ends. A
 * label click selects its row; a control edit is applied at the working pos, then either reported
 * to the frame or shown again here.
 */
#include "PropertyView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cctype>
#include <string>
#include <utility>

#include "MainFrame.h"
#include "velmScreenView.h"
#include "QelALTShortCutBaseManager.h"
#include "QelParameter.h"
#include "QelValueBase.h"
#include "SkinButton.h"
#include "velmEngineDoor.h"
#include "velmSkin.h"

CPropertyView::CPropertyView(QWidget* parent, IvelmFrameServices* frame)
    : QWidget(parent), m_controls(this, [this](QWidget* control) { OnControl(control); }) {
  m_pFrame = frame;
  setObjectName("propertyview");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CPropertyView::~CPropertyView() = default;

velmEngineDoor* CPropertyView::Door() const {
  // Falls back to the show's door when the frame provides none.
  if (velmEngineDoor* door = velmEngineDoorOf(m_pFrame)) return door;
  const velmShow* show = velmGetShow();
  return show ? show->GetEngineDoor() : nullptr;
}

// The match ignores case, so "common_fx" and "Common" are both hidden. A null name is read as
// empty and is therefore shown.
bool CPropertyView::IsShownGroup(const char* name) {
  std::string upper = name ? name : "";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("COMMON") == std::string::npos;
}

void CPropertyView::Clear() {
  for (auto& row : m_rows) {
    m_controls.Release(row->label);
    m_controls.Release(row->control);
  }
  m_rows.clear();
  m_rowOf.clear();
  m_pSelected = nullptr;
}

int CPropertyView::Build(CQelALTShortCutBaseManager* layer) {
  Clear();
  if (!layer) return 0;
  // The rows' places first; the values are read all at once.
  std::vector<std::pair<CQelValueBase*, int>> placed;
  int top = 0;
  for (auto [name, item] : *layer->GetParameterMap()) {
    auto* group = static_cast<CQelParameter*>(item);
    if (!group || !IsShownGroup(name) || group->GetValueNum() == 0) continue;
    for (int i = 0; i < group->GetValueNum(); ++i) {
      if (CQelValueBase* value = group->GetVariable(i)) placed.emplace_back(value, top);
      top += kRowHeight;
    }
  }
  std::vector<velmValueControls::Reading> readings;
  {
    // One hold covers every read, and the widgets are created only after it is released.
    velmEngineDoor::Hold hold(Door(), "read the layer's values");
    for (const auto& [value, at] : placed) readings.push_back(velmValueControls::Read(value, velmWorkingPos(), false));
  }
  for (std::size_t i = 0; i < placed.size(); ++i) AddRow(readings[i], QRect(0, placed[i].second, width(), kRowHeight));
  return GetRowCount();
}

void CPropertyView::AddRow(const velmValueControls::Reading& reading, const QRect& rect) {
  CQelValueBase* value = reading.value;
  auto row = std::make_unique<CPropertyRow>();
  row->value = value;
  row->label = m_controls.AcquireLabel(QString::fromUtf8(value->GetPropertyName()),
                                       QRect(rect.left(), rect.top(), kLabelWidth, rect.height()));
  // The control fills the width after the 64-pixel label, less one pixel; it may be null.
  row->control = m_controls.Acquire(reading, QRect(kLabelWidth, rect.top(), rect.width() - 1 - kLabelWidth, rect.height()));
  m_rowOf[row->label] = row.get();
  if (row->control) m_rowOf[row->control] = row.get();
  m_rows.push_back(std::move(row));
}

// Selecting a new row unchecks the old label. Clicking the same label again, once the button has
// unchecked itself, leaves no row selected.
void CPropertyView::SelectRow(CPropertyRow* row) {
  if (row != m_pSelected) {
    if (m_pSelected) m_pSelected->label->SetCheck(0);
    m_pSelected = row;
    row->label->SetCheck(1);
  } else if (!row->label->GetCheck()) {
    m_pSelected = nullptr;
  }
}

void CPropertyView::OnControl(QWidget* control) {
  const auto found = m_rowOf.find(control);
  if (found == m_rowOf.end()) return;
  CPropertyRow* row = found->second;
  SelectRow(row);
  // A label click only selects its row; it changes no value.
  if (control == row->label) return;
  velmValueControls::Apply(control, row->value, velmWorkingPos(), Door());
  if (m_pFrame)
    m_pFrame->OnValueChanged(row->value);
  else
    Refresh(row->value);
}

void CPropertyView::Refresh(CQelValueBase* value) {
  const int pos = velmWorkingPos();
  std::vector<std::pair<QWidget*, velmValueControls::Reading>> shown;
  {
    velmEngineDoor::Hold hold(Door(), "read the layer's values");
    for (auto& row : m_rows)
      if (row->control && (!value || row->value == value))
        shown.emplace_back(row->control, velmValueControls::Read(row->value, pos, true));
  }
  for (const auto& [control, reading] : shown) m_controls.Show(control, reading);
}

void CPropertyView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  velmSkin::Draw(painter, clip, kSkinX + clip.x(), kSkinY + clip.y());
}
