/*
 * Skinned non-editable combo box that paints a background piece, the current text inside its text
 * margins and a three-state arrow. Its list is drawn through a one-line delegate, and it emits
 * SelChange with its id when the operator picks an item. The pressed look is set on a left press
 * and cleared on release, on popup hide and on focus loss.
 */
#include "SkinComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "velmFontCache.h"
#include "velmSkin.h"

namespace {

// The list's items: one line, white on grey when selected, black on white otherwise.
class SkinComboItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A hovered row looks the same as a selected one.
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->fillRect(option.rect, selected ? QColor(80, 80, 80) : QColor(255, 255, 255));
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->setFont(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect area = option.rect.adjusted(2, 0, -2, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The delegate's width is kept; every row is kListItemHeight pixels tall.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CSkinComboBox::kListItemHeight);
  }
};

}  // namespace

CSkinComboBox::CSkinComboBox(QWidget* parent, int id) : QComboBox(parent), m_id(id) {
  setMouseTracking(true);
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  // When a font cache exists it is asked for the face for this widget; otherwise the face is set
  // here at 12 pixels.
  if (velmFontCache* fonts = velmGetFontCache())
    fonts->QueryFont("MS UI Gothic", 12, 400, this, 0, 0, 1);
  else {
    QFont face("MS UI Gothic");
    face.setPixelSize(12);
    setFont(face);
  }
  setItemDelegate(new SkinComboItemDelegate(this));
  // The popup list shares the box's font.
  view()->setFont(font());
  // activated fires only for an operator's pick, not for setCurrentIndex from code.
  connect(this, &QComboBox::activated, this, [this](int) { emit SelChange(m_id); });
}

void CSkinComboBox::SetSkin(const QRect& background, const QPoint& arrow, const QSize& size) {
  m_background = background;
  m_arrow = arrow;
  m_arrowSize = size;
  if (background.height() > 0) setFixedHeight(background.height());
  update();
}

void CSkinComboBox::SetTextMargins(int left, int top, int right, int bottom) {
  m_textMargins = QMargins(left, top, right, bottom);
  update();
}

QRect CSkinComboBox::ArrowRect() const {
  // The arrow is right-aligned by m_iArrowRightMargin and centred vertically: width 120, height
  // 20, margin 3 and a 15x14 arrow give QRect(102, 3, 15, 14).
  return QRect(width() - m_iArrowRightMargin - m_arrowSize.width(), (height() - m_arrowSize.height()) / 2,
               m_arrowSize.width(), m_arrowSize.height());
}

void CSkinComboBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  // Only the damaged rectangle is drawn, taken from the same offset inside the background piece so
  // that partial repaints line up.
  velmSkin::Draw(painter, clip, m_background.x() + clip.x(), m_background.y() + clip.y());
  const QRect textArea = rect().marginsRemoved(m_textMargins);
  // With no current item, or margins wider than the box, no text is drawn.
  if (currentIndex() >= 0 && textArea.width() > 0) {
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, textArea.width()));
  }
  const int state = m_bPressed ? 2 : (m_bHover ? 1 : 0);
  const QRect arrow = ArrowRect();
  velmSkin::Draw(painter, arrow, m_arrow.x() + state * m_arrowSize.width(), m_arrow.y());
}

void CSkinComboBox::SetPressed(bool pressed) {
  // An unchanged state skips the repaint.
  if (pressed == m_bPressed) return;
  m_bPressed = pressed;
  update(ArrowRect());
}

void CSkinComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetPressed(true);
  QComboBox::mousePressEvent(event);
}

void CSkinComboBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetPressed(false);
  QComboBox::mouseReleaseEvent(event);
}

void CSkinComboBox::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bHover) {
    m_bHover = true;
    update(ArrowRect());
  }
  QComboBox::mouseMoveEvent(event);
}

void CSkinComboBox::leaveEvent(QEvent* event) {
  if (m_bHover) {
    m_bHover = false;
    update(ArrowRect());
  }
  QComboBox::leaveEvent(event);
}

void CSkinComboBox::hidePopup() {
  // The release can land on the popup rather than on the box, so closing the popup also ends the
  // pressed look.
  QComboBox::hidePopup();
  SetPressed(false);
}

void CSkinComboBox::focusOutEvent(QFocusEvent* event) {
  SetPressed(false);
  QComboBox::focusOutEvent(event);
}

void CSkinComboBox::wheelEvent(QWheelEvent* event) {
  // A wheel turned over the panel scrolls it; only a combo the operator chose takes it.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}
