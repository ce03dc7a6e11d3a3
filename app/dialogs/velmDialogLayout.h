// What the program's dialogs share: their font, the mapping of dialog units to pixels, controls
// placed at dialog-unit rectangles and found again by their resource ids, and the message box
// of a string-table text.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <type_traits>

#include "win/types.h"

class QPushButton;

// The dialogs' font, "ＭＳ Ｐゴシック" 9 (through its installed stand-in).
QFont velmDialogFont();
// Dialog units of the dialogs' font in pixels.
QRect velmDialogRect(int x, int y, int width, int height);
// Horizontal pixels in dialog units.
int velmPixelsToDialogUnits(int pixels);
// Caption, font and fixed size (in dialog units) of a dialog.
void velmSetupDialog(QDialog* dialog, const char* caption, int width, int height);
// A child control with its resource id as its object name, placed in dialog units.
template <class T>
T* velmCreateControl(QWidget* parent, int id, int x, int y, int width, int height) {
  T* control = new T(parent);
  if (id > 0) control->setObjectName(QString::number(id));
  control->setGeometry(velmDialogRect(x, y, width, height));
  return control;
}
// A radio button or check box whose text wraps inside its rectangle, as the multi-line buttons
// of the dialogs do; the whole rectangle takes the click.
template <class Button>
class velmWrapButton : public Button {
 public:
  using Button::Button;

 protected:
  void paintEvent(QPaintEvent*) override {
    constexpr bool radio = std::is_base_of_v<QRadioButton, Button>;
    QStylePainter painter(this);
    QStyleOptionButton option;
    this->initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = this->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, this);
    // beside the first line of the text
    indicator.rect.moveTop(std::max(0, (this->fontMetrics().height() - indicator.rect.height()) / 2));
    painter.drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, indicator);
    // The text starts 3 pixels past the indicator, the room the dialogs were laid out with: a
    // wider gap breaks their tightest one-line texts before the last character.
    const QRect text = this->rect().adjusted(indicator.rect.right() + 1 + 3, 0, 0, 0);
    painter.drawItemText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, option.palette, this->isEnabled(),
                         this->text(), QPalette::WindowText);
  }
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// A static text or group box placed in dialog units.
QWidget* velmCreateLabel(QWidget* parent, const char* text, int x, int y, int width, int height);
QWidget* velmCreateGroup(QWidget* parent, const char* text, int x, int y, int width, int height);
// A push button with its id; OK (1) is the default button.
QPushButton* velmCreateButton(QWidget* parent, int id, const char* text, int x, int y, int width, int height);
// The control of the id, null when the window holds none of that kind.
template <class T>
T* velmGetDlgItem(QWidget* parent, int id) {
  return parent->findChild<T*>(QString::number(id));
}
