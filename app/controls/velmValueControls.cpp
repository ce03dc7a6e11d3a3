/*
 * Keeps a pool of skinned controls for each kind and reuses any hidden one before making a new
 * one. It also converts between a parameter value at a pos and the control that shows it. Read
 * copies a value into a Reading under the caller's hold. Acquire or Create then reskins, places
 * and fills a control through Show. Apply writes the control's state back under the engine door's
 * hold. Release hides the control, which returns it to its pool. m_bShowing is raised around every
 * programmatic change, so that Notify passes on only the operator's changes.
 */
#include "velmValueControls.h"

#include <QFont>

#include "QelValueBase.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_StringValue.h"
#include "Qel_VectorValue.h"
#include "SkinButton.h"
#include "SkinCheckBox.h"
#include "SkinColourButton.h"
#include "SkinComboBox.h"
#include "SkinSlider.h"
#include "StringEdit.h"
#include "VectorEdit.h"
#include "velmEngineDoor.h"
#include "velmFontCache.h"
#include "velmSkin.h"

namespace {

// Where the value controls' pieces lie in the skin.
constexpr QRect kSliderBackground = velmSkin::Rect(skin::kRowSliderTrack);
constexpr QRect kSliderThumb = velmSkin::Rect(skin::kRowThumb);
constexpr int kSliderLeftMargin = 28, kSliderRightMargin = 27, kSliderThumbY = 6;
constexpr QPoint kCheckBackground = velmSkin::Origin(skin::kRowCheck);
constexpr QPoint kCheckSprite = velmSkin::Origin(skin::kCheckOff);
constexpr QSize kCheckSpriteSize = velmSkin::Size(skin::kCheckOff);
constexpr QPoint kListBackground = velmSkin::Origin(skin::kRowCombo);
constexpr QPoint kListArrow = velmSkin::Origin(skin::kRowArrow);
constexpr QSize kListArrowSize = velmSkin::Size(skin::kRowArrow);
constexpr QPoint kLabelCells = velmSkin::Origin(skin::kRowLabel);
constexpr QSize kLabelCell = velmSkin::Size(skin::kRowLabel);

QString Text(const char* utf8) { return QString::fromUtf8(utf8 ? utf8 : ""); }

// Both 0 and 255 count as unchecked; 255 is also the index a default Reading holds, so a Reading
// that holds no selection shows an unticked box.
int Checked(BYTE index) { return index != 0 && index != 255 ? 1 : 0; }

}  // namespace

velmValueControls::velmValueControls(QWidget* parent, std::function<void(QWidget*)> notify)
    : m_pParent(parent), m_notify(std::move(notify)) {}

void velmValueControls::Notify(QWidget* control) {
  // While Show, Create or Acquire's clear runs, the signals they set off are dropped here, so
  // filling a control never reads as an edit.
  if (!m_bShowing && m_notify) m_notify(control);
}

velmValueControls::~velmValueControls() {
  // Every control made is in some pool whether it is shown or hidden, so this deletes all of them.
  for (auto& pool : m_pool)
    for (QWidget* control : pool) delete control;
}

// Type 2 is the only code that splits into two kinds: a boolean enum gets a check box and any
// other enum a combo box.
int velmValueControls::KindOf(const CQelValueBase* value) {
  if (!value) return -1;
  switch (value->GetVariableType()) {
    case 1:
      return kSlider;
    case 2:
      return const_cast<CQelValueBase*>(value)->IsBooleanType() ? kCheckBox : kComboBox;
    case 3:
      return kColourButton;
    case 4:
      return kStringEdit;
    case 5:
      return kVectorEdit;
    default:
      return -1;
  }
}

velmValueControls::Kind velmValueControls::KindOf(const QWidget* control) {
  if (qobject_cast<const CSkinSlider*>(control)) return kSlider;
  if (qobject_cast<const CSkinCheckBox*>(control)) return kCheckBox;
  if (qobject_cast<const CSkinComboBox*>(control)) return kComboBox;
  if (qobject_cast<const CSkinColourButton*>(control)) return kColourButton;
  if (qobject_cast<const CStringEdit*>(control)) return kStringEdit;
  if (qobject_cast<const CVectorEdit*>(control)) return kVectorEdit;
  return kLabel;
}

// The value is clamped first, then rounded to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and
// 0.001 gives 0.755 truncated to 0.
int velmValueControls::ColourByte(float x) {
  if (x >= 1.0f) return 255;
  if (x <= 0.0f) return 0;
  return static_cast<int>(x * 255.0f + 0.5f);
}

QWidget* velmValueControls::TakeFree(Kind kind) {
  // Any hidden control of the kind counts as free, whatever hid it, and the first one in pool
  // order is returned.
  for (QWidget* control : m_pool[kind])
    if (control->isHidden()) return control;
  return nullptr;
}

CSkinButton* velmValueControls::AcquireLabel(const QString& text, const QRect& rect) {
  auto* label = static_cast<CSkinButton*>(TakeFree(kLabel));
  if (!label) {
    // Each new label takes the next id from the same counter as the value controls.
    label = new CSkinButton(m_pParent, CSkinButton::Radio, m_iNextId++);
    label->setFont(velmPanelFont(10));
    label->SetTextColor(QColor(255, 255, 255));
    label->m_crActiveText = QColor(255, 255, 0);
    label->SetSkin(kLabelCells, kLabelCell);
    label->setAutoExclusive(false);
    // The label is the connection's context, so the connection ends when the label is deleted.
    QObject::connect(label, &CSkinButton::Command, label, [this, label] { Notify(label); });
    m_pool[kLabel].push_back(label);
  }
  label->setText(text);
  label->SetCheck(0);
  label->setGeometry(rect);
  label->show();
  return label;
}

// The static_cast is chosen by KindOf, so each cast matches the value's type code. Enum kinds read
// only the selection, with no transition target. A value without a kind leaves the Reading's
// defaults, apart from value.
velmValueControls::Reading velmValueControls::Read(CQelValueBase* value, int pos, bool target) {
  Reading reading;
  reading.value = value;
  switch (KindOf(value)) {
    case kSlider:
      reading.number = static_cast<CQel_FloatValue*>(value)->GetValue(pos, target);
      break;
    case kCheckBox:
    case kComboBox:
      reading.index = static_cast<CQel_EnumValue*>(value)->GetSelectedIndex(pos);
      break;
    case kColourButton:
      reading.colour = static_cast<CQel_ColorValue*>(value)->GetColor(pos, target);
      break;
    case kStringEdit:
      reading.text = Text(static_cast<CQel_StringValue*>(value)->GetCaption(pos));
      break;
    case kVectorEdit:
      reading.vector = static_cast<CQel_VectorValue*>(value)->GetValue(pos, target);
      break;
    default:
      break;
  }
  return reading;
}

QWidget* velmValueControls::Acquire(const Reading& reading, const QRect& rect) {
  CQelValueBase* value = reading.value;
  const int kind = KindOf(value);
  // A value with no control kind gets no control and nullptr is returned, before any pool is
  // touched.
  if (kind < 0) return nullptr;
  QWidget* control = TakeFree(static_cast<Kind>(kind));
  // A new control is made only when no hidden one of the kind exists; Create itself shows, enables
  // and pools it.
  if (!control) return Create(static_cast<Kind>(kind), rect, reading);
  control->setGeometry(rect);
  // A reused control may get a rect of another size, so the skinned kinds cut their background
  // again to rect's size.
  if (kind == kComboBox) {
    auto* combo = static_cast<CSkinComboBox*>(control);
    // Clearing may emit SelChange. The flag keeps that from reaching notify, and the Show that
    // follows refills the list because its count now differs.
    m_bShowing = true;
    combo->clear();
    m_bShowing = false;
    combo->SetSkin(QRect(kListBackground, rect.size()), kListArrow, kListArrowSize);
  } else if (kind == kCheckBox) {
    static_cast<CSkinCheckBox*>(control)->SetSkin(QRect(kCheckBackground, rect.size()), kCheckSprite,
                                                  kCheckSpriteSize);
  } else if (kind == kColourButton) {
    static_cast<CSkinColourButton*>(control)->SetSkin(QRect(kListBackground, rect.size()), kListArrow,
                                                      kListArrowSize);
    // As in Create, the colour button's geometry is set after its skin.
    control->setGeometry(rect);
  }
  Show(control, reading);
  control->setEnabled(value->IsAvailable());
  control->show();
  return control;
}

QWidget* velmValueControls::Create(Kind kind, const QRect& rect, const Reading& reading) {
  CQelValueBase* value = reading.value;
  // The id is taken even if no control is made for the kind.
  const int id = m_iNextId++;
  const QFont font = velmPanelFont(12);
  QWidget* control = nullptr;
  // The flag spans construction, so signals set off while a control is set up are not forwarded.
  m_bShowing = true;
  switch (kind) {
    case kSlider: {
      auto* slider = new CSkinSlider(m_pParent, id);
      slider->setGeometry(rect);
      slider->SetMargins(kSliderLeftMargin, kSliderRightMargin);
      slider->SetThumbY(kSliderThumbY);
      slider->SetSkin(kSliderBackground, kSliderThumb);
      QObject::connect(slider, &CSkinSlider::HScroll, slider, [this, slider] { Notify(slider); });
      control = slider;
      break;
    }
    case kCheckBox: {
      auto* check = new CSkinCheckBox(m_pParent, id);
      check->setGeometry(rect);
      check->SetSkin(QRect(kCheckBackground, rect.size()), kCheckSprite, kCheckSpriteSize);
      QObject::connect(check, &CSkinCheckBox::Command, check, [this, check] { Notify(check); });
      control = check;
      break;
    }
    case kComboBox: {
      auto* combo = new CSkinComboBox(m_pParent, id);
      combo->setFont(font);
      combo->setGeometry(rect);
      combo->m_iArrowRightMargin = 20;
      combo->SetSkin(QRect(kListBackground, rect.size()), kListArrow, kListArrowSize);
      combo->SetTextMargins(20, 0, 40, 0);
      QObject::connect(combo, &CSkinComboBox::SelChange, combo, [this, combo] { Notify(combo); });
      control = combo;
      break;
    }
    case kColourButton: {
      auto* colour = new CSkinColourButton(m_pParent, id);
      colour->setText(Text(value->GetPropertyName()));
      colour->SetSkin(QRect(kListBackground, rect.size()), kListArrow, kListArrowSize);
      colour->setGeometry(rect);
      QObject::connect(colour, &CSkinColourButton::SelEndOK, colour, [this, colour] { Notify(colour); });
      control = colour;
      break;
    }
    case kStringEdit: {
      auto* edit = new CStringEdit(m_pParent);
      // Unlike the other kinds, the string edit gets its first text at creation, capped at
      // kTextLimit.
      edit->Create(reading.text, font, kTextLimit, rect, id);
      QObject::connect(edit, &CStringEdit::Command, edit, [this, edit] { Notify(edit); });
      control = edit;
      break;
    }
    case kVectorEdit: {
      auto* vector = new CVectorEdit(m_pParent);
      vector->Create(rect, id);
      QObject::connect(vector, &CVectorEdit::Command, vector, [this, vector] { Notify(vector); });
      control = vector;
      break;
    }
    default:
      break;
  }
  m_bShowing = false;
  if (!control) return nullptr;
  // The control joins its pool before Show, so it can be reused once Release hides it.
  m_pool[kind].push_back(control);
  Show(control, reading);
  control->setEnabled(value->IsAvailable());
  control->show();
  return control;
}

void velmValueControls::Release(QWidget* control) {
  if (control) control->hide();
}

void velmValueControls::Show(QWidget* control, const Reading& reading) {
  // A Reading without a value leaves the control unchanged.
  if (!control || !reading.value) return;
  m_bShowing = true;
  switch (KindOf(control)) {
    case kSlider:
      // The slider runs inverted: a number of 0.25 is put at position 0.75, and Apply undoes this
      // with 1 - range * pos.
      static_cast<CSkinSlider*>(control)->SetPos(1.0f - reading.number);
      break;
    case kCheckBox:
      static_cast<CSkinCheckBox*>(control)->SetCheck(Checked(reading.index));
      break;
    case kComboBox: {
      // The candidates are the layer's own: no frame changes them.
      auto* combo = static_cast<CSkinComboBox*>(control);
      auto* list = static_cast<CQel_EnumValue*>(reading.value);
      // The list is rebuilt only when its length differs from the enum's candidate count, so a
      // list of the same length keeps its items.
      if (combo->count() != list->GetCandidacyCount()) {
        combo->clear();
        for (int i = 0; i < list->GetCandidacyCount(); ++i) combo->addItem(Text(list->GetCandidacy(i)));
      }
      // An index beyond the list, such as the default 255, selects nothing (-1).
      combo->setCurrentIndex(reading.index < combo->count() ? reading.index : -1);
      combo->update();
      break;
    }
    case kColourButton: {
      const D3DXCOLOR& c = reading.colour;
      // The colour's alpha is not shown; each of r, g and b goes through ColourByte.
      static_cast<CSkinColourButton*>(control)->SetColour(QColor(ColourByte(c.r), ColourByte(c.g), ColourByte(c.b)));
      break;
    }
    case kStringEdit: {
      // Only a different text is put in, so that showing a value never reads as an edit.
      auto* edit = static_cast<CStringEdit*>(control);
      if (edit->GetText() != reading.text) edit->SetText(reading.text);
      break;
    }
    case kVectorEdit: {
      const D3DXVECTOR3& v = reading.vector;
      static_cast<CVectorEdit*>(control)->SetValue(v.x, v.y, v.z);
      break;
    }
    default:
      break;
  }
  m_bShowing = false;
}

void velmValueControls::Apply(QWidget* control, CQelValueBase* value, int pos, velmEngineDoor* door) {
  if (!control || !value) return;
  // The frame reads the value: it is written between frames.
  velmEngineDoor::Hold hold(door, "value edited");
  switch (KindOf(control)) {
    case kSlider: {
      auto* slider = static_cast<CSkinSlider*>(control);
      // With a range of 1 and a position of 0.75, the value written is 0.25.
      static_cast<CQel_FloatValue*>(value)->SetValue(pos, 1.0f - slider->GetRange() * slider->GetPos());
      break;
    }
    case kCheckBox:
      // Only 1 or 0 is written, although Show treats any index other than 0 and 255 as ticked.
      static_cast<CQel_EnumValue*>(value)->SetValue(pos, static_cast<BYTE>(static_cast<CSkinCheckBox*>(control)->GetCheck() ? 1 : 0));
      break;
    case kComboBox: {
      const int index = static_cast<CSkinComboBox*>(control)->currentIndex();
      // With no selection (-1), the value is left unchanged.
      if (index >= 0) static_cast<CQel_EnumValue*>(value)->SetValue(pos, static_cast<BYTE>(index));
      break;
    }
    case kColourButton: {
      // The colour button has no fourth component: the value keeps its own.
      auto* colourValue = static_cast<CQel_ColorValue*>(value);
      const QColor c = static_cast<CSkinColourButton*>(control)->GetColour();
      // The alpha is read without a target, so the value keeps its current alpha.
      const float alpha = colourValue->GetColor(pos).a;
      colourValue->SetColor(pos, D3DXCOLOR(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, alpha));
      break;
    }
    case kStringEdit: {
      const QByteArray text = static_cast<CStringEdit*>(control)->GetText().toUtf8();
      static_cast<CQel_StringValue*>(value)->SetCaption(pos, text.constData());
      break;
    }
    case kVectorEdit: {
      auto* vector = static_cast<CVectorEdit*>(control);
      static_cast<CQel_VectorValue*>(value)->SetValue(pos, D3DXVECTOR3(vector->GetX(), vector->GetY(), vector->GetZ()));
      break;
    }
    default:
      break;
  }
}
