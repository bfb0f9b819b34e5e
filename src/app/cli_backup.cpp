// pantrela-cli commands of the local backup: backup, restore and
// search-backups.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/cli.h"
#include "backup/local_backup.h"
#include "database/collection.h"
#include "foundation/file.h"

namespace pantrela::cli {
namespace {

// The terminal's dialogs, with the folder given on the command line as the
// folder browser's answer and, with --yes after the command, the first
// button of every question.
class GivenFolderDialogs : public Dialogs {
 public:
  // Forwards every call to the wrapped dialogs; only Message changes the default answer.
  GivenFolderDialogs(Dialogs& inner, bool yes) : d_(inner), yes_(yes) {}
  int Message(const std::string& m, const std::string& b, int def) override {
    // With yes_, a question with more than one button (a '|' in the list) answers 1, while a
    // single-button message keeps its default.
    return d_.Message(m, b, yes_ && b.find('|') != std::string::npos ? 1 : def);
  }
  int Form(const std::string& m, const std::string& c, int def, const std::string& b, int len,
           std::vector<FormField>& f) override {
    return d_.Form(m, c, def, b, len, f);
  }
  int ChooseFromList(const std::string& p, const std::vector<std::string>& c, const std::string& b,
                     int& s) override {
    return d_.ChooseFromList(p, c, b, s);
  }
  int PopupList(int x, int y, int w, const std::vector<std::string>& e) override { return d_.PopupList(x, y, w, e); }
  bool BrowseFiles(const std::string& title, std::string& folder, std::string& name) override {
    return d_.BrowseFiles(title, folder, name);
  }
  void ProgressOpen() override { d_.ProgressOpen(); }
  void ProgressUpdate(const std::string& t, const std::string& l, double v, double m) override {
    d_.ProgressUpdate(t, l, v, m);
  }
  void ProgressClose() override { d_.ProgressClose(); }
  bool ProgressStop() override { return d_.ProgressStop(); }
  void SystemMessage(const std::string& t, const std::string& x) override { d_.SystemMessage(t, x); }

 private:
  // The dialogs installed before the wrapper. They must outlive it.
  Dialogs& d_;
  bool yes_;
};

// A folder argument as a full path ending with '/'.
std::string FullFolder(std::string dir) {
  // A relative path is prefixed with the working directory, e.g. "bk" run in /home/u becomes
  // "/home/u/bk/". If getcwd fails the path stays relative, and an empty argument is returned
  // empty.
  if (!dir.empty() && dir[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

int Backup(Session& s, const std::vector<std::string>& args) {
  // Exactly one non-empty folder argument is accepted; the full path is passed to BackupToFolder
  // by address.
  if (args.size() != 1 || args[0].empty()) return kUsage;
  const std::string dir = FullFolder(args[0]);
  return BackupToFolder(s.db(), &dir) ? kOk : kFailed;
}

int Restore(Session& s, const std::vector<std::string>& args) {
  std::string dir;
  bool yes = s.yes;
  // --yes or -y may come before or after the folder. The folder must be the only other argument,
  // so a second folder or an empty argument is a usage error.
  for (const std::string& a : args) {
    if (a == "--yes" || a == "-y") yes = true;
    else if (dir.empty() && !a.empty()) dir = a;
    else return kUsage;
  }
  if (dir.empty()) return kUsage;
  dir = FullFolder(dir);
  Dialogs& terminal = s.ctx.dialogs();
  GivenFolderDialogs dialogs(terminal, yes);
  // The wrapper is installed in the context only while the restore runs, and the terminal dialogs
  // are put back before the local wrapper goes out of scope. A return between these lines would
  // leave the context pointing at a destroyed object.
  s.ctx.SetDialogs(&dialogs);
  const bool ok = RestoreFromFolder(s.db(), &dir);
  s.ctx.SetDialogs(&terminal);
  return ok ? kOk : kFailed;
}

// Lists the backup folders found below the given folders (default: the home
// folder and removable media), sorted, one a line or as a JSON array.
int SearchBackups(Session& s, const std::vector<std::string>& args) {
  bool json = false;
  std::vector<std::string> roots;
  for (const std::string& a : args) {
    // Any argument starting with '-' other than --json is a usage error, and so is an empty
    // argument.
    if (a == "--json") json = true;
    else if (!a.empty() && a[0] != '-') roots.push_back(FullFolder(a));
    else return kUsage;
  }
  // Without folder arguments, the default search roots are used.
  if (roots.empty()) roots = BackupSearchRoots();
  std::vector<std::string> found = FindBackupFolders(s.ctx, roots);
  std::sort(found.begin(), found.end());
  if (json) {
    std::printf("[");
    for (size_t i = 0; i < found.size(); ++i) {
      std::string quoted;
      for (char c : found[i]) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          quoted += esc;
          continue;
        }
        quoted += c;
      }
      std::printf("%s\"%s\"", i ? ", " : "", quoted.c_str());
    }
    std::printf("]\n");
  } else {
    for (const std::string& f : found) std::printf("%s\n", f.c_str());
  }
  // An empty result still prints "[]" (with --json), writes a note on standard error and exits
  // with kFailed.
  if (found.empty()) std::fprintf(stderr, "No backup files were located\n");
  return found.empty() ? kFailed : kOk;
}

}  // namespace

// Each macro defines a static bool whose initializer registers the command, so registration
// happens before main runs.
PANTRELA_CLI_COMMAND("backup", "backup DIR  (copies the program and data files into DIR/Pantrela/)", Backup);
PANTRELA_CLI_COMMAND("restore", "restore DIR [--yes]  (asks first; --yes answers Browse, taking DIR)", Restore);
PANTRELA_CLI_COMMAND("search-backups", "search-backups [--json] [FOLDER...]  (folders holding a backup)",
                     SearchBackups);

}  // namespace pantrela::cli
