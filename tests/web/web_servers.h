// Web servers on 127.0.0.1 and a free port for the web import tests: the
// system's Python serving a folder, and a raw server whose handler writes
// whatever it likes to the connection (endless bodies, redirect loops).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pantrela::testing {

// /usr/bin/python3 -m http.server on a folder. ok() is false when Python
// is missing or did not start.
class PythonHttpServer {
 public:
  explicit PythonHttpServer(const std::string& folder);
  ~PythonHttpServer();
  bool ok() const { return port_ > 0; }
  std::string Url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Each connection: the request (headers) is read, then `handler` gets the
// connected socket and the request and writes the answer; the connection
// is closed after it returns. Writes to a closed peer fail quietly.
class RawHttpServer {
 public:
  using Handler = std::function<void(int fd, const std::string& request)>;
  explicit RawHttpServer(Handler handler);
  ~RawHttpServer();
  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  int connections() const { return connections_; }
  // Sends all bytes; false once the peer is gone.
  static bool Send(int fd, const std::string& bytes);

 private:
  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<std::thread> workers_;
  std::thread thread_;
};

}  // namespace pantrela::testing
