// A library that, preloaded, stands in for the X connection: it says something as Qt's X11
// plug-in (the text of VELMORA_ABORT_WARNING) and then aborts, as an assertion of its own would.
#include <QLoggingCategory>
#include <cstdlib>

extern "C" {

struct xcb_connection_t;
struct xcb_auth_info_t;

[[noreturn]] static void SayAndAbort() {
  static const QLoggingCategory category("qt.qpa.xcb");
  const char* warning = std::getenv("VELMORA_ABORT_WARNING");
  qCWarning(category, "%s", warning ? warning : "the library's own check failed");
  std::abort();
}

__attribute__((visibility("default"))) xcb_connection_t* xcb_connect(const char*, int*) { SayAndAbort(); }

__attribute__((visibility("default"))) xcb_connection_t* xcb_connect_to_display_with_auth_info(const char*,
                                                                                                xcb_auth_info_t*, int*) {
  SayAndAbort();
}

}  // extern "C"
