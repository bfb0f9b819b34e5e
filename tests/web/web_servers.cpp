#include "web/web_servers.h"

#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace pantrela::testing {

PythonHttpServer::PythonHttpServer(const std::string& folder) {
  // Without an executable python3 at this path nothing starts, and port_ keeps its initial value.
  if (::access("/usr/bin/python3", X_OK) != 0) return;
  int out[2];
  if (::pipe(out) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    // The request log on standard error would only clutter the test output.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::close(out[0]);
    ::close(out[1]);
    // Port 0: the system picks a free one, which the server prints.
    ::execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
            folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The fork failed, so the read end is closed too and no server runs.
  if (pid_ < 0) {
    ::close(out[0]);
    return;
  }
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Reads until the first newline or for at most ten seconds. Each 100 ms poll returns in time for
  // the deadline to be checked.
  while (std::chrono::steady_clock::now() < deadline && text.find('\n') == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) continue;
    char buf[256];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  ::close(out[0]);
  // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
  size_t at = text.find(" port ");
  // atoi reads the digits right after " port ", which gives 41234 in the line above.
  if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 6);
}

// SIGTERM and then waitpid, so the child is stopped and reaped before the object goes.
PythonHttpServer::~PythonHttpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string PythonHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port is left at 0, so bind takes a free one and getsockname reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  ::listen(listen_, 64);
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      // The 50 ms poll lets the loop notice stop_ soon after the destructor sets it.
      if (::poll(&p, 1, 50) != 1) continue;
      int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      workers_.emplace_back([this, c] {
        std::string req;
        char buf[4096];
        // Reads until the blank line that ends the headers, 64 KiB, five seconds of silence or a
        // close. A request body is not awaited.
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
          pollfd q{c, POLLIN, 0};
          if (::poll(&q, 1, 5000) != 1) break;
          ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          req.append(buf, size_t(n));
        }
        // The handler gets the socket and whatever was read, even a partial request. The socket is
        // closed once the handler returns.
        handler_(c, req);
        ::close(c);
      });
    }
  });
}

RawHttpServer::~RawHttpServer() {
  // stop_ is set and the listener joined first, so no worker is added to workers_ while the
  // workers are being joined.
  stop_ = true;
  thread_.join();
  for (std::thread& w : workers_) w.join();
  ::close(listen_);
}

std::string RawHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

bool RawHttpServer::Send(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. Endless senders
    // use the false result as their signal to stop.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

}  // namespace pantrela::testing
