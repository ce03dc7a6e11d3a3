/*
 * Wraps a QLineEdit in a widget that paints a fixed skin piece as its background. Create must run
 * first, because SetText and GetText do nothing while there is no inner edit. Create sets the
 * geometry, an optional byte-limit validator and the textChanged hookup that emits Command with
 * kEnChange.
 */
#include "StringEdit.h"

#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QValidator>

#include "velmSkin.h"
#include "win/cp932.h"

namespace {

// The background piece of the control in the skin.
constexpr int kBackgroundX = 64;
constexpr int kBackgroundY = 407;

// Refuses a text longer than the limit in CP932 bytes.
class ByteLimitValidator : public QValidator {
 public:
  ByteLimitValidator(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
  State validate(QString& input, int&) const override {
    // A text whose Cp932Length is over the limit is refused outright, not cut.
    return win::Cp932Length(input.toStdString()) <= static_cast<std::size_t>(m_limit) ? Acceptable : Invalid;
  }

 private:
  int m_limit;
};

}  // namespace

CStringEdit::CStringEdit(QWidget* parent) : QWidget(parent) {}

bool CStringEdit::Create(const QString& text, const QFont& font, int limit, const QRect& rect, int id) {
  m_id = id;
  setGeometry(rect);
  m_pEdit = new QLineEdit(this);
  m_pEdit->setObjectName(QString::number(id));
  m_pEdit->setFont(font);
  m_pEdit->setStyleSheet(
      "QLineEdit { background: rgb(204, 204, 204); color: black; border: 1px solid rgb(10, 11, 14); padding: 0 2px; }");
  // A limit of 0 or less sets no validator, so the length is unbounded.
  if (limit > 0) m_pEdit->setValidator(new ByteLimitValidator(limit, m_pEdit));
  // Placed before it gets its text, so that a name is shown from its start.
  m_pEdit->setGeometry(QRect(QPoint(0, 0), rect.size()).adjusted(16, 4, -42, -4));
  SetText(text);
  // Connected after SetText, so the initial text sends no Command.
  connect(m_pEdit, &QLineEdit::textChanged, this, [this] { emit Command(m_id, kEnChange); });
  return true;
}

void CStringEdit::resizeEvent(QResizeEvent*) {
  // The inner edit keeps the same inset as in Create: 16 pixels on the left, 42 on the right, 4 at
  // the top and bottom.
  if (m_pEdit) m_pEdit->setGeometry(QRect(QPoint(0, 0), size()).adjusted(16, 4, -42, -4));
}

void CStringEdit::SetText(const QString& text) {
  if (!m_pEdit) return;
  m_pEdit->setText(text);
  m_pEdit->setCursorPosition(0);
}

QString CStringEdit::GetText() const { return m_pEdit ? m_pEdit->text() : QString(); }

void CStringEdit::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  velmSkin::Draw(painter, clip, kBackgroundX + clip.x(), kBackgroundY + clip.y());
}
