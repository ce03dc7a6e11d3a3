#include "VectorEdit.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include "velmFontCache.h"
#include "velmSkin.h"

namespace {
// The background piece of the control in the skin.
constexpr int kBackgroundX = 64;
constexpr int kBackgroundY = 381;
// Light fields with slim spin arrows, so that three fit in a row.
const char* const kFieldStyle =
    "QDoubleSpinBox { background: rgb(204, 204, 204); color: black; border: 1px solid rgb(10, 11, 14);"
    " padding: 0px 0px 0px 1px; }"
    "QDoubleSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 9px;"
    " border: none; background: rgb(70, 76, 92); }"
    "QDoubleSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 9px;"
    " border: none; background: rgb(50, 56, 70); }"
    "QDoubleSpinBox::up-button:pressed, QDoubleSpinBox::down-button:pressed { background: rgb(40, 170, 220); }"
    "QDoubleSpinBox::up-arrow, QDoubleSpinBox::down-arrow { image: none; width: 0px; height: 0px; }";

// A spin field that draws its own small arrows on the slim buttons.
class SlimSpinBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QDoubleSpinBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(220, 224, 232) : QColor(110, 114, 124));
    const double cx = width() - 5.0, half = height() / 2.0;
    const QPointF up[3] = {{cx - 3, half / 2 + 1.5}, {cx + 3, half / 2 + 1.5}, {cx, half / 2 - 1.5}};
    const QPointF down[3] = {{cx - 3, half + half / 2 - 1.5}, {cx + 3, half + half / 2 - 1.5}, {cx, half + half / 2 + 1.5}};
    painter.drawPolygon(up, 3);
    painter.drawPolygon(down, 3);
  }
  // A wheel turned over the panel scrolls it; only a field the operator chose takes it.
  void wheelEvent(QWheelEvent* event) override {
    if (!hasFocus()) {
      event->ignore();
      return;
    }
    QDoubleSpinBox::wheelEvent(event);
  }
};

}  // namespace

CVectorEdit::CVectorEdit(QWidget* parent) : QWidget(parent) {}

bool CVectorEdit::Create(const QRect& rect, int id) {
  m_id = id;
  setGeometry(rect);
  QFont face("MS UI Gothic");
  face.setPixelSize(10);
  if (velmFontCache* fonts = velmGetFontCache()) face = *fonts->QueryFont("MS UI Gothic", 10, 400, nullptr, 0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    QDoubleSpinBox* edit = new SlimSpinBox(this);
    edit->setObjectName(QString::number(kFirstEditId + i));
    edit->setFont(face);
    edit->setRange(kMin, kMax);
    edit->setSingleStep(kStep);
    // Two decimals: what a spin step of 0.01 can reach.
    edit->setDecimals(2);
    edit->setStyleSheet(kFieldStyle);
    edit->setKeyboardTracking(true);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setValue(0.0);
    connect(edit, &QDoubleSpinBox::valueChanged, this, [this] { OnEditChanged(); });
    m_edits[static_cast<std::size_t>(i)] = edit;
  }
  Layout();
  m_bCreated = true;
  return true;
}

void CVectorEdit::Layout() {
  if (!m_edits[0]) return;
  const int width = (this->width() - 32) / 3;
  for (int i = 0; i < 3; ++i)
    m_edits[static_cast<std::size_t>(i)]->setGeometry(16 + i * width, 4, width, height() - 8);
}

void CVectorEdit::resizeEvent(QResizeEvent*) { Layout(); }

float CVectorEdit::Read(int component) const {
  const QDoubleSpinBox* edit = m_edits[static_cast<std::size_t>(component)];
  return edit ? static_cast<float>(edit->value()) : 0.0f;
}

void CVectorEdit::SetValue(float x, float y, float z) {
  m_last = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    QDoubleSpinBox* edit = m_edits[static_cast<std::size_t>(i)];
    if (!edit) continue;
    // A field that already holds the component keeps its text: the refresh that follows every
    // typed character would otherwise rewrite "1." as "1.00" under the operator's fingers.
    if (edit->value() == edit->valueFromText(edit->textFromValue(m_last[static_cast<std::size_t>(i)]))) continue;
    // Showing the vector is no edit of it.
    const QSignalBlocker quiet(edit);
    edit->setValue(m_last[static_cast<std::size_t>(i)]);
  }
}

void CVectorEdit::OnEditChanged() {
  if (!m_bCreated) return;
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    const QDoubleSpinBox* edit = m_edits[static_cast<std::size_t>(i)];
    // A value last set with more digits than the field shows is unchanged while the field
    // still shows it rounded.
    const double shown = edit->valueFromText(edit->textFromValue(m_last[static_cast<std::size_t>(i)]));
    if (edit->value() != shown) changed = true;
  }
  if (changed) emit Command(m_id, kEnChange);
}

void CVectorEdit::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  velmSkin::Draw(painter, clip, kBackgroundX + clip.x(), kBackgroundY + clip.y());
}
