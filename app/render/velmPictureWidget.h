// A window that shows the pictures the device presents for it, stretched to its client area
// (the output window, and the preview child of the control panel). The window's input reaches
// its owner as Win32 messages.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "win/types.h"

class velmPictureWidget : public QWidget {
 public:
  using MessageHandler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

  explicit velmPictureWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  HWND GetHWND() { return reinterpret_cast<HWND>(this); }
  static velmPictureWidget* FromHWND(HWND window) { return reinterpret_cast<velmPictureWidget*>(window); }

  void SetMessageHandler(MessageHandler handler) { m_handler = std::move(handler); }
  // Called instead of closing when the window is closed from outside (the window manager).
  void SetCloseRequestHandler(std::function<void()> handler) { m_closeRequest = std::move(handler); }
  // UI thread: the newest picture replaces the shown one. frame: the number of the frame the
  // picture was drawn in (0: not counted).
  void SetPicture(const QImage& picture, unsigned frame = 0);
  const QImage& GetPicture() const { return m_picture; }
  int GetPictureCount() const { return m_iPictureCount; }
  unsigned GetPictureFrame() const { return m_uPictureFrame; }
  // Sees every picture as it arrives, with its frame number, once it is the window's (UI
  // thread): a busy UI thread takes several pictures in a row, and the window shows only the last.
  void SetPictureWatcher(std::function<void(const QImage& picture, unsigned frame)> watcher) {
    m_watcher = std::move(watcher);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Runs the pictures and messages the render thread hands over.
  void customEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
  static WPARAM MouseKeys(const QMouseEvent* event);

  MessageHandler m_handler;
  std::function<void()> m_closeRequest;
  std::function<void(const QImage&, unsigned)> m_watcher;
  QImage m_picture;
  int m_iPictureCount = 0;
  unsigned m_uPictureFrame = 0;
};
