// A one-line text field on a skin background. Every change of its text is notified.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class QLineEdit;

class CStringEdit : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kEnChange = 0x0300;

  explicit CStringEdit(QWidget* parent = nullptr);

  // limit counts the bytes the text takes in the program's stored form (CP932).
  bool Create(const QString& text, const QFont& font, int limit, const QRect& rect, int id);
  void SetText(const QString& text);
  QString GetText() const;
  QLineEdit* GetEdit() const { return m_pEdit; }
  int GetDlgCtrlID() const { return m_id; }

 signals:
  // The edit-change notification: (the inner edit's id, EN_CHANGE).
  void Command(int id, int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int m_id = 0;
  QLineEdit* m_pEdit = nullptr;
};
