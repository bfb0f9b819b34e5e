// A job sent to a real CUPS queue: a private scheduler on a free loopback
// port with one file-backed queue, started by the test when cupsd can run
// on this machine.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "database/collection.h"
#include "foundation/file.h"
#include "print_fixture.h"
#include "printing/print_jobs.h"

namespace pantrela::testing {
namespace {

// Asks the kernel for a free loopback port by binding port 0 in a Python one-liner, and reads back
// the printed number.
int FreePort() {
  return std::atoi(CommandOutput("/usr/bin/python3 -c 'import socket;s=socket.socket();s.bind((\"127.0.0.1\",0));"
                          "print(s.getsockname()[1])'")
                       .c_str());
}

// Runs a private cupsd under the given root folder. The constructor leaves ok() true only once the
// scheduler answers and the queue is listed; otherwise why() says which step stopped it. The
// destructor stops the daemon.
class Scheduler {
 public:
  explicit Scheduler(const std::string& root) : root_(root) {
    // Missing binaries leave ok_ false and no process started.
    if (access("/usr/sbin/cupsd", X_OK) != 0 || access("/usr/sbin/lpadmin", X_OK) != 0) {
      why_ = "cupsd and lpadmin are not installed";
      return;
    }
    port_ = FreePort();
    // root is joined to names with no separator, so it must end with one.
    for (const char* d : {"spool", "cache", "state", "log", "tmp", "out"}) CreateFolders(root + d);
    WriteBytes(root + "cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port_) +
                                        "\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                                        "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                                        "<Policy default>\n <Limit All>\n  Order allow,deny\n  Allow all\n"
                                        " </Limit>\n</Policy>\n");
    WriteBytes(root + "cups-files.conf", "FileDevice Yes\nServerRoot " + root + "\nRequestRoot " + root +
                                             "spool\nCacheDir " + root + "cache\nStateDir " + root +
                                             "state\nTempDir " + root + "tmp\nErrorLog " + root +
                                             "log/error_log\nAccessLog " + root + "log/access_log\nPageLog " +
                                             root + "log/page_log\nUser lp\nGroup lp\nSandboxing relaxed\n");
    // The child execs cupsd in the foreground (-f), so pid_ is the daemon itself. If exec fails,
    // it exits with 127.
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root + "cupsd.conf").c_str(), "-s",
            (root + "cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    server_ = "127.0.0.1:" + std::to_string(port_);
    // Polls up to 50 times, 100 ms apart (about five seconds), for the scheduler to answer.
    for (int i = 0; i < 50 && !Up(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!Up()) {
      why_ = "cupsd does not start here: " + CommandOutput("tail -3 '" + root + "log/error_log' 2>&1");
      return;
    }
    // -E enables the queue and lets it accept jobs. Its device writes each job to out/job.pdf
    // under root.
    const std::string add = "/usr/sbin/lpadmin -h " + server_ + " -p TestQueue -E -v file://" + root +
                            "out/job.pdf 2>&1";
    CommandOutput(add);
    // ok_ is set only when lpstat lists the queue.
    ok_ = CommandOutput("CUPS_SERVER=" + server_ + " lpstat -p TestQueue 2>&1").find("TestQueue") != std::string::npos;
    if (!ok_) why_ = "the queue could not be added";
  }
  // Signals the daemon and waits for it, so no cupsd outlives the test.
  ~Scheduler() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  const std::string& server() const { return server_; }
  // The job files the scheduler keeps in its spool folder.
  std::string Jobs() const { return CommandOutput("ls '" + root_ + "spool' | grep '^d' 2>&1"); }
  std::string root_;

 private:
  // Up is true once lpstat -r on this server reports that the scheduler is running.
  bool Up() const {
    return !server_.empty() &&
           CommandOutput("CUPS_SERVER=" + server_ + " lpstat -r 2>&1").find("is running") != std::string::npos;
  }
  int port_ = 0;
  pid_t pid_ = -1;
  std::string server_, why_;
  bool ok_ = false;
};

TEST(CupsQueue, AJobReachesTheQueueWhole) {
  TempDir dir;
  Scheduler cups(dir.path());
  if (!cups.ok()) GTEST_SKIP() << "no CUPS scheduler for this test: " << cups.why();
  // Both the environment and the library call point at the private server, so child commands and
  // CUPS calls in this process reach it.
  setenv("CUPS_SERVER", cups.server().c_str(), 1);
  cupsSetServer(cups.server().c_str());

  AppContext ctx;
  TempDir data;
  ctx.SetFolders(data.path(), data.path());
  ctx.files.tempFolder = data.path();
  ScriptedDialogs dialogs;
  ctx.SetDialogs(&dialogs);
  PrintEnv env{ctx, SystemPrinters()};
  const std::vector<std::string> names = env.printers.Names();
  ASSERT_TRUE(PrinterListed(names, "TestQueue"));
  ASSERT_TRUE(PrinterListed(names, kSaveAsPdf));

  Collection collection(ctx);
  OpenCollection(collection);
  CurrentRecord& c = collection.current();
  c.Clear();
  c.title = "Queue Soup";
  c.ingredients = "1 cup water";
  c.directions = "Boil.";
  c.setRecordId(ctx.ids.Make());
  const uint32_t entry = collection.AppendCurrent();
  ASSERT_NE(entry, kNoEntry);
  collection.SortAndSaveIndex();

  // Layout 4 in print mode; the target printer is named next.
  PrintJob job{env, 4, PrintMode::Print, PrintTarget{}, Ymd{2026, 12, 13}, 0};
  job.target.printer = "TestQueue";
  ASSERT_TRUE(PrintSelectedRecipes(job, collection, {collection.EntryOffsets().back()}));
  EXPECT_TRUE(dialogs.Messages().empty());
  // The queue holds the whole PDF: its spool file, or the file its device
  // wrote once the job ran.
  std::string spooled;
  // Polls up to five seconds for a job file in the spool or for the device's output, and takes
  // whichever appears first.
  for (int i = 0; i < 50; ++i) {
    std::string jobs = cups.Jobs();
    if (!jobs.empty()) {
      // Keeps only the first listed job file name.
      jobs.erase(jobs.find('\n'));
      spooled = dir / ("spool/" + jobs);
      break;
    }
    if (Exists(dir / "out/job.pdf")) {
      spooled = dir / "out/job.pdf";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(spooled.empty());
  EXPECT_EQ(ReadBytes(spooled).substr(0, 5), "%PDF-");
  // 792 × 612 points is landscape letter, the size layout 4 prints.
  EXPECT_NE(CommandOutput("pdfinfo '" + spooled + "'").find("Page size:       792 x 612"), std::string::npos);
  EXPECT_NE(CommandOutput("pdftotext '" + spooled + "' -").find("Queue Soup"), std::string::npos);
  // Nothing of the job stays in the temporary folder.
  EXPECT_EQ(CommandOutput("ls '" + data.path() + "' | grep -c pantrela-print"), "0\n");

  // A queue that was removed before the job ends: a message, no job.
  CommandOutput("/usr/sbin/lpadmin -h " + cups.server() + " -x TestQueue 2>&1");
  // The same job, once its queue is gone, fails with one printer message.
  EXPECT_FALSE(PrintSelectedRecipes(job, collection, {collection.EntryOffsets().back()}));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_NE(dialogs.Messages()[0].find("There is an unknown problem with your printer:|TestQueue"), std::string::npos);
}

}  // namespace
}  // namespace pantrela::testing
