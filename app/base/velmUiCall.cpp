/*
 * Wraps a function as a custom Qt event so it can be posted to an object and run on that object's
 * thread. Post creates and posts it, Run executes it in the receiver, and both sides mark the
 * hand-off for the thread sanitizer.
 */
#include "velmUiCall.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
// Under the thread sanitizer, the release on posting pairs with the acquire on taking over, which
// gives it the ordering Qt's queue hides; otherwise both marks compile away.
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define VELM_HANDED_OVER(address) __tsan_release(address)
#define VELM_TAKEN_OVER(address) __tsan_acquire(address)
#else
#define VELM_HANDED_OVER(address) static_cast<void>(address)
#define VELM_TAKEN_OVER(address) static_cast<void>(address)
#endif

velmUiCall::velmUiCall(std::function<void()> call) : QEvent(EventType()), m_call(std::move(call)) {}

// Also when Qt deletes a call whose receiver went away, on the receiver's thread.
velmUiCall::~velmUiCall() { VELM_TAKEN_OVER(this); }

QEvent::Type velmUiCall::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void velmUiCall::Post(QObject* target, std::function<void()> call) {
  // A null target drops the call without posting it.
  if (!target) return;
  auto* event = new velmUiCall(std::move(call));
  VELM_HANDED_OVER(event);
  QCoreApplication::postEvent(target, event);
}

void velmUiCall::TakeOver(QEvent* event) { VELM_TAKEN_OVER(event); }

bool velmUiCall::Run(QEvent* event) {
  if (!event || event->type() != EventType()) return false;
  auto* call = static_cast<velmUiCall*>(event);
  VELM_TAKEN_OVER(call);
  if (call->m_call) call->m_call();
  return true;
}
