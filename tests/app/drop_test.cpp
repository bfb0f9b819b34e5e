// The real program under a virtual X server: files and a link dropped on its
// window by another program over XDND, as a file manager and a browser do,
// reach the import the way a second start's command line does.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli_run.h"
#include "foundation/file.h"
#include "platform/drop_links.h"
#include "support/temp_dir.h"
#include "support/x_clipboard.h"  // last: Xlib's macros

namespace pantrela {
namespace {

using testing::ReadBytes;
using testing::RunCli;
using testing::TempDir;
using testing::WriteBytes;

// From a URI list, file entries (even for another host), # comments and blank lines are dropped.
// Each line of UTF-8 text counts as a link, while plain text, which SDL handles itself, and HTML
// give none.
TEST(DroppedLinks, WhatSdlLeavesOut) {
  struct {
    const char* target;
    std::string data;
    std::vector<std::string> links;
  } cases[] = {
      {"text/uri-list", "file:///r/a.mmf\r\nhttps://x.example/r?id=1\r\n# a comment\r\n\r\nhttp://y.example/\r\n",
       {"https://x.example/r?id=1", "http://y.example/"}},
      {"text/uri-list", "file://otherhost/r/a.mmf\n", {}},
      {"text/plain;charset=utf-8", "https://x.example/p\nsecond line", {"https://x.example/p", "second line"}},
      {"UTF8_STRING", "https://x.example/p", {"https://x.example/p"}},
      {"text/plain", "https://x.example/p", {}},  // SDL's own SDL_DROPTEXT
      {"text/html", "<a href=x>", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DroppedLinks(c.target, c.data), c.links) << c.target;
}

// The source side of an XDND drop, as a file manager or a browser plays it.
class XdndSource {
 public:
  // Every atom the exchange needs is interned once. The 1x1 window only serves as the selection
  // owner and as the source named in each message.
  explicit XdndSource(Display* d) : d_(d) {
    win_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    for (const char* n : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
                          "XdndSelection", "XdndActionCopy", "WM_NAME", "_NET_WM_NAME", "UTF8_STRING"})
      atom_[n] = XInternAtom(d_, n, False);
  }
  ~XdndSource() { XDestroyWindow(d_, win_); }

  // The top-level window of that title that takes drops, 0 when none shows
  // within the time.
  Window FindTarget(const std::string& title, int timeoutMs) {
    // Polls the root's children every 100 ms so the program has time to map its window; a match
    // needs both the title and the XdndAware property.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      Window root_return, parent, *children = nullptr;
      unsigned n = 0;
      if (XQueryTree(d_, DefaultRootWindow(d_), &root_return, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i)
          if (Title(children[i]) == title && HasProperty(children[i], atom_["XdndAware"])) {
            Window w = children[i];
            // XQueryTree allocates the child list, so it is freed on the match path and on the
            // no-match path.
            XFree(children);
            return w;
          }
        if (children) XFree(children);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }

  // Drags data of one type over the target and drops it there; true when
  // the target accepted the drag and reported the drop finished.
  bool Drop(Window target, const std::string& type, const std::string& data, int timeoutMs = 5000) {
    const Atom typeAtom = XInternAtom(d_, type.c_str(), False);
    // Owning XdndSelection lets the target ask this window for the data once the drop is sent.
    XSetSelectionOwner(d_, atom_["XdndSelection"], win_, CurrentTime);
    // XdndEnter's second word carries protocol version 5 in its top byte, and its third word
    // offers the single data type.
    Send(target, "XdndEnter", {long(win_), 5L << 24, long(typeAtom), 0, 0});
    // The position packs x and y as (20 << 16) | 20, the point 20,20, and asks for a copy.
    Send(target, "XdndPosition", {long(win_), 0, (20L << 16) | 20L, CurrentTime, long(atom_["XdndActionCopy"])});
    XFlush(d_);
    bool accepted = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      // Waits at most 50 ms on the connection's socket instead of blocking in XNextEvent, so the
      // deadline is checked again after each wait.
      if (!XPending(d_)) {
        pollfd p{ConnectionNumber(d_), POLLIN, 0};
        ::poll(&p, 1, 50);
        continue;
      }
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == ClientMessage && e.xclient.message_type == atom_["XdndStatus"]) {
        // Bit 0 of the status's second word says whether the target will accept; the drop is sent
        // only then, and a refusal ends with false.
        accepted = (e.xclient.data.l[1] & 1) != 0;
        if (!accepted) return false;
        Send(target, "XdndDrop", {long(win_), 0, CurrentTime, 0, 0});
        XFlush(d_);
      } else if (e.type == SelectionRequest) {
        // Answers the target's request for the data. When the requested type is the one offered,
        // the bytes go into the named property as 8-bit items; otherwise property None refuses.
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d_;
        reply.requestor = e.xselectionrequest.requestor;
        reply.selection = e.xselectionrequest.selection;
        reply.target = e.xselectionrequest.target;
        reply.time = e.xselectionrequest.time;
        reply.property = None;
        if (e.xselectionrequest.target == typeAtom) {
          XChangeProperty(d_, reply.requestor, e.xselectionrequest.property, typeAtom, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
          reply.property = e.xselectionrequest.property;
        }
        XSendEvent(d_, reply.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d_);
      } else if (e.type == ClientMessage && e.xclient.message_type == atom_["XdndFinished"]) {
        // XdndFinished ends the exchange; the result is whatever the earlier status said.
        return accepted;
      }
    }
    // No XdndFinished within the time counts as a failed drop.
    return false;
  }

 private:
  // Every XDND message is a 32-bit client message of five longs, so l must hold at least five
  // values.
  void Send(Window target, const char* message, std::vector<long> l) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d_;
    e.xclient.window = target;
    e.xclient.message_type = atom_[message];
    e.xclient.format = 32;
    for (size_t i = 0; i < 5; ++i) e.xclient.data.l[i] = l[i];
    XSendEvent(d_, target, False, NoEventMask, &e);
  }
  // Reads at most one item; a window without the property comes back with type None.
  bool HasProperty(Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    bool has = XGetWindowProperty(d_, w, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                  &bytes) == Success &&
               type != None;
    if (bytes) XFree(bytes);
    return has;
  }
  // Gives an empty string when the window has no name.
  std::string Title(Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(d_, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }

  Display* d_;
  Window win_;
  std::map<std::string, Atom> atom_;
};

// Percent-encodes every byte outside letters, digits and / - _ . ~ as two upper-case hex digits; a
// space, byte 0x20, becomes %20.
std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A minimal recipe in the import format, one per dropped file, told apart only by its title.
std::string MealMaster(const std::string& title) {
  return "MMMMM----- Recipe via Meal-Master (tm) v8.05\r\n\r\n      Title: " + title +
         "\r\n Categories: Soups\r\n      Yield: 2 servings\r\n\r\n      1 c  water\r\n\r\n  Boil.\r\n\r\nMMMMM\r\n";
}

// Tests every 50 ms and once more after the time is up, so a condition met right at the deadline
// still counts.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// Starts the built program on a virtual display, drops three file URIs and then a web link on its
// window, and waits for each to show in the status log. It then ends the program with TERM and
// lists the imported titles through the CLI.
TEST(Drop, FilesAndALinkFromAnotherProgramReachTheImport) {
  const std::string exe = PANTRELA_EXE_PATH;
  // A missing executable or Xvfb skips the test instead of failing it.
  if (!Exists(exe)) GTEST_SKIP() << "program not built";
  testing::Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb";
  TempDir dir;
  const std::string data = dir / "data/";
  ASSERT_TRUE(CreateFolders(data));
  // Names a file manager hands over as they are: spaces, quotes, bytes that
  // are not UTF-8.
  const std::vector<std::pair<std::string, std::string>> files = {
      {dir / "my soup file.mmf", "Spaced Soup"},
      {dir / "Mom's \"best\" stew.mmf", "Quoted Stew"},
      {dir / "tarte \xe9t\xe9.mmf", "Latin Pie"},
  };
  std::string uris;
  for (const auto& [path, title] : files) {
    WriteBytes(path, MealMaster(title));
    uris += FileUri(path) + "\r\n";
  }

  // The child gets the test display and the X11 video driver, with its output sent to /dev/null;
  // exit status 127 marks a failed exec.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(exe.c_str(), exe.c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  {
    XdndSource source(d);
    // Up to 20 s is allowed for the program to start and show its window.
    const Window target = source.FindTarget("Pantrela", 20000);
    ASSERT_NE(target, 0u) << "no drop target window";
    const std::string log = data + "status.log";
    auto logHas = [&](const std::string& text) { return ReadBytes(log).find(text) != std::string::npos; };

    EXPECT_TRUE(source.Drop(target, "text/uri-list", uris));
    // The file list counts as handled once the log names it and command.dat no longer exists.
    EXPECT_TRUE(WaitFor([&] { return logHas("Drag/Drop File List: ") && !Exists(data + "command.dat"); }, 20000))
        << ReadBytes(log);
    // A link dragged from a browser: logged in upper case and imported.
    EXPECT_TRUE(source.Drop(target, "text/uri-list", "https://recipes.example/soup?id=7\r\n"));
    EXPECT_TRUE(WaitFor([&] { return logHas("URL Dropped: HTTPS://RECIPES.EXAMPLE/SOUP?ID=7"); }, 20000))
        << ReadBytes(log);
  }
  XCloseDisplay(d);
  ::kill(pid, SIGTERM);
  int status = 0;
  // waitpid with WNOHANG polls without blocking; after 20 s the program is killed and reaped so it
  // is not left running.
  bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  // A clean end means a normal exit with status 0 after TERM.
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program did not end cleanly on TERM";
  std::string out;
  ASSERT_EQ(RunCli("--data-dir " + data + " list", &out), 0) << out;
  // Matching a newline, the title and a tab ties each title to a whole entry of the listing.
  for (const auto& [path, title] : files) EXPECT_NE(out.find("\n" + title + "\t"), std::string::npos) << out;
}

}  // namespace
}  // namespace pantrela
