// Whether every text of a fixed-layout dialog reads whole in the font it is shown with: static
// texts and wrapping buttons hold their wrapped text, one-line buttons and list items their
// width, and a group's controls sit between its title line and its bottom line.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace apptest {

inline QString Describe(const QWidget* w, const QString& text) {
  return QString("%1 \"%2\" at %3,%4 %5x%6")
      .arg(w->metaObject()->className(), text)
      .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
}

inline void ExpectTextsReadWhole(QWidget* dialog) {
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisibleTo(dialog)) continue;
    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_LE(needed, label->height()) << Describe(label, label->text()).toStdString();
    if (!label->wordWrap()) {
      EXPECT_LE(label->sizeHint().width(), label->width()) << Describe(label, label->text()).toStdString();
    }
  }
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    if (!box || button->text().isEmpty()) continue;
    const QFontMetrics metrics = button->fontMetrics();
    // The wrapping buttons show their text beside the indicator, from the top.
    const int indicator = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) + 6;
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, button->width() - indicator, 1000),
                                               Qt::AlignLeft | Qt::TextWordWrap, button->text());
    const bool oneLine = button->height() < 2 * metrics.height();
    if (oneLine) {
      EXPECT_LE(button->sizeHint().width(), button->width()) << Describe(button, button->text()).toStdString();
    } else {
      EXPECT_LE(wrapped.height(), button->height()) << Describe(button, button->text()).toStdString();
    }
  }
  for (QComboBox* list : dialog->findChildren<QComboBox*>()) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i)
      EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)), field.width())
          << Describe(list, list->itemText(i)).toStdString();
  }
  for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
    // The frame's top line as drawn: the first row that changes, down a column right of the title.
    const QImage picture = dialog->grab().toImage();
    const int column = group->geometry().right() - 4;
    int line = group->y();
    while (line < group->geometry().bottom() && picture.pixel(column, line) == picture.pixel(column, group->y())) ++line;
    const int titleBottom = std::max(group->y() + group->fontMetrics().height(), line + 3);
    for (QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control == group || qobject_cast<QGroupBox*>(control) || !group->geometry().contains(control->geometry()))
        continue;
      EXPECT_GE(control->y(), titleBottom) << Describe(control, group->title()).toStdString() << " clears the title";
    }
  }
}

}  // namespace apptest
