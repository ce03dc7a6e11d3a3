// A local X display whose server listens and never answers: a connection is taken into its queue,
// then nothing, so a client waits for the server's first reply for ever. Its abstract name only,
// so no file is left behind.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

class SilentServer {
 public:
  SilentServer() {
    for (int number = 950; number < 1950 && m_fd < 0; ++number) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 4) == 0) {
        m_fd = fd;
        m_display = ":" + std::to_string(number);
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  ~SilentServer() {
    if (m_fd >= 0) close(m_fd);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  // Empty where no number was free.
  const std::string& Display() const { return m_display; }
  // Whether a client has connected and waits in the queue.
  bool Called() const {
    pollfd in{m_fd, POLLIN, 0};
    return m_fd >= 0 && poll(&in, 1, 0) == 1;
  }

 private:
  int m_fd = -1;
  std::string m_display;
};
