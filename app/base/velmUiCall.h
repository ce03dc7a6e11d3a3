// A call handed from the render thread to an object that lives on the UI thread, through Qt's
// event queue. Qt's queue sits on futexes the thread sanitizer cannot see, so the hand-off is
// marked for it here: everything the sender wrote before posting is seen by the call. The
// receiver runs it from its customEvent; a receiver that is gone by then drops it.
#pragma once

#include <QEvent>
#include <functional>

class QObject;

class velmUiCall : public QEvent {
 public:
  ~velmUiCall() override;
  static QEvent::Type EventType();
  static void Post(QObject* target, std::function<void()> call);
  // For the receiver's customEvent: runs the call when event is one; true then.
  static bool Run(QEvent* event);
  // For an event filter of ours that looks at every event before its receiver: whatever event
  // is, what was handed over with it is seen from here on.
  static void TakeOver(QEvent* event);

 private:
  explicit velmUiCall(std::function<void()> call);
  std::function<void()> m_call;
};
