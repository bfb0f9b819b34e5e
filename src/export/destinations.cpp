/*
 * Carries out the export commands picked from the export menu: each destination asks for a format,
 * writes the ticked recipes through BuildExportIndex, then delivers the result to a chosen folder,
 * the clipboard, a mail program or an FTP server. Remembered format codes, the export folder and
 * the FTP settings live in ctx.settings and are written to the settings file right after each
 * choice. Clipboard, mail and tablet exports write into a fresh subfolder of the scratch folder
 * under the data folder. SystemExportServices forwards the session's outward actions to the
 * platform-level functions.
 */
#include "export/destinations.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "export/export_formats.h"
#include "export/export_run.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/shell.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/system.h"

// Passed to posix_spawn so the mail program inherits this process's environment.
extern char** environ;

namespace pantrela {

// ----- services -----

int SendMailWithAttachment(const std::string& recipient, const std::string& subject, const std::string& body,
                           const std::string& attachment) {
  // Returns 1 without spawning anything when FindExecutable gives an empty path.
  const std::string program = platform::FindExecutable("xdg-email");
  if (program.empty()) return 1;
  std::vector<std::string> args = {program};
  const std::string to(textops::TrimSpaces(recipient));
  const std::string about(textops::TrimSpaces(subject));
  const std::string file(textops::TrimSpaces(attachment));
  // Subject, body and recipient are converted from code page 1252 to UTF-8 for the command line,
  // while the attachment path is passed unchanged; empty values are left out rather than sent as
  // empty options.
  if (!about.empty()) args.insert(args.end(), {"--subject", Cp1252ToUtf8(about)});
  if (!body.empty()) args.insert(args.end(), {"--body", Cp1252ToUtf8(body)});
  if (!file.empty()) args.insert(args.end(), {"--attach", file});
  // The recipient goes last, as a positional argument after all options.
  if (!to.empty()) args.push_back(Cp1252ToUtf8(to));
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must stay alive and unresized until
  // posix_spawn has returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawn returns an error number instead of setting errno; any non-zero result is reported
  // as 1.
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 1;
  int status = 0;
  // Retries when a signal interrupts waitpid; any other waitpid failure counts as failure.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 1;
  // Only a normal exit with status 0 gives 0; a non-zero exit or death by signal gives 1.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

bool SystemExportServices::PutClipboardText(const std::string& text) { return platform::PutClipboardText(text); }

int SystemExportServices::SendMailWithAttachment(const std::string& recipient, const std::string& subject,
                                                 const std::string& body, const std::string& attachment) {
  return pantrela::SendMailWithAttachment(recipient, subject, body, attachment);
}

FtpResult SystemExportServices::Upload(AppContext& ctx, Dialogs& dialogs, const std::string& settings,
                                       const std::string& path) {
  return FtpUpload(ctx, dialogs, settings, path);
}

void SystemExportServices::OpenWebAddress(AppContext& ctx, const std::string& address) {
  pantrela::OpenWebAddress(ctx, address);
}

// ----- the scratch folder -----

std::string ExportScratchFolder(const FileTable& files) { return files.dataFolder + "export-temp/"; }

void EmptyExportScratch(const FileTable& files) {
  // With no data folder the scratch path would be the relative "export-temp/" in the current
  // directory, so nothing is deleted.
  if (files.dataFolder.empty()) return;
  DeleteTree(ExportScratchFolder(files));
}

std::string NewExportScratchFolder(const FileTable& files) {
  // Shared by all calls in the process, so concurrent exports get different names; the process id
  // in the name keeps separate processes apart.
  static std::atomic<unsigned> counter{0};
  const std::string base = ExportScratchFolder(files);
  struct stat st;
  // A link or a file in its place is removed, never written through.
  if (::lstat(base.substr(0, base.size() - 1).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) DeleteTree(base);
  // An existing folder is accepted; any other mkdir failure returns an empty string with errno
  // left for the caller to report.
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Names look like "4711-0/", then "4711-1/"; a name already taken moves on to the next counter
    // value, up to 1000 tries before giving up with an empty string.
    const std::string folder = base + Plain(::getpid()) + "-" + std::to_string(counter++) + "/";
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return {};
  }
  return {};
}

// ----- the destinations -----

namespace {

void SaveChoices(AppContext& ctx) {
  // Does nothing when no settings file is known; a write failure is only logged, never shown.
  if (!ctx.files.settings.empty() && !WriteSettings(ctx.settings, ctx.files.settings))
    ctx.Log("Export: the settings file could not be written");
}

// The choice dialog; the chosen position, or -1 when cancelled.
int Choose(ExportSession& s, const std::string& title, const std::vector<std::string>& list, int selected) {
  // chosen is in and out: it starts at the preselected position and the dialog overwrites it. A
  // button other than 1 (OK) or a position outside the list counts as cancelled.
  int chosen = selected;
  if (s.dialogs.ChooseFromList(title, list, "OK|Cancel", chosen) != 1) return -1;
  if (chosen < 0 || chosen >= int(list.size())) return -1;
  return chosen;
}

// The format choice of a destination: the list opens on the remembered
// code's entry; the chosen code is remembered and saved at once. Returns
// the chosen position, or -1 when cancelled.
int ChooseFormat(ExportSession& s, const std::string& title, const char* listText, int32_t& remembered) {
  const std::vector<std::string> list = SplitBarList(listText);
  // EntryIndexOfCode falls back to entry 0 when the remembered code is unknown or absent from this
  // list.
  const int pos = Choose(s, title, list, EntryIndexOfCode(remembered, list));
  if (pos < 0) return -1;
  // The stored code comes from the chosen entry's text, not its position, so lists in different
  // orders share the same codes.
  remembered = FormatCodeOfEntry(list[size_t(pos)]);
  SaveChoices(s.ctx);
  return pos;
}

bool Available(ExportSession& s, int code) {
  // Checked before any file or folder is touched. code indexes kExportFormats directly for the
  // message, so it must be a valid format code.
  if (HasExportWriter(code)) return true;
  s.dialogs.Message(std::string("The ") + kExportFormats[size_t(code)].entry + " export is not available yet.",
                    "OK", 1);
  return false;
}

void ReportFailure(ExportSession& s, const std::string& name, int error) {
  // "|" separates the message lines: the file name, the system's text for error, and a note that
  // nothing was kept.
  s.dialogs.Message(FileNameForDisplay(name) + " could not be written.||" + SystemErrorText(error) +
                        "|Nothing was saved under this name.",
                    "OK", 1);
}

// Built afresh for each export so the current ingredient-format setting is used.
ExportJob JobOf(ExportSession& s) { return ExportJob{s.collection, s.dialogs, ExportStyleOf(s.ctx)}; }

}  // namespace

std::string DefaultExportFolder() {
  // Falls back from Documents to the home folder and then to "/", so the browse dialog always has
  // a starting folder.
  std::string f = platform::SpecialFolderPath(platform::SpecialFolder::Documents);
  if (f.empty()) f = platform::SpecialFolderPath(platform::SpecialFolder::Home);
  return f.empty() ? std::string("/") : f;
}

void ExportCommand(ExportSession& s, int x, int y, int width) {
  // Counting first lets an export with nothing ticked show a message instead of the menu.
  int ticked = 0;
  for (uint32_t e : s.collection.recipeList().entries) ticked += s.collection.IsChecked(e) ? 1 : 0;
  if (ticked == 0) {
    s.dialogs.Message(kNothingTickedMessage, "OK", 1);
    return;
  }
  const std::vector<std::string> entries(std::begin(kExportMenuEntries), std::end(kExportMenuEntries));
  // Menu positions 0 to 3 map to file, clipboard, email and tablet; any other result does nothing.
  switch (s.dialogs.PopupList(x, y, width, entries)) {
    case 0: ExportToFile(s); break;
    case 1: ExportToClipboard(s); break;
    case 2: ExportToEmail(s); break;
    case 3: ExportToTablet(s); break;
    default: break;
  }
}

void ExportToFile(ExportSession& s) {
  const int pos = ChooseFormat(s, "Select Format for Export File", kFileFormatList, s.ctx.settings.export_file);
  if (pos < 0) return;
  // ChooseFormat has just stored the chosen code here.
  const int code = s.ctx.settings.export_file;
  // The extension is taken by list position from kFileExtensionList, so that list must stay in the
  // same order as kFileFormatList.
  const std::string ext = ExtensionOfPosition(pos);
  if (!Available(s, code)) return;
  std::string folder = s.ctx.settings.export_path;
  if (folder.empty()) folder = DefaultExportFolder();
  std::string entered;
  // A cancelled browse ends the export before any setting changes.
  if (!s.dialogs.BrowseFiles("Export Recipes", folder, entered)) return;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The typed extension is replaced by the format's, e.g. "dinner.doc" with ext "txt" becomes
  // "dinner.txt".
  const std::string name = ExportFileName(entered, ext);
  if (Exists(folder + name) &&
      s.dialogs.Message(FileNameForDisplay(name) + "|Already Exists!|Do you want to overwrite it?", "OK|Cancel", 1) != 1)
    return;
  if (!CanCreate(folder + name)) {
    s.dialogs.Message(FileNameForDisplay(name) + " cannot be created.|Another program is currently using the file.", "OK", 1);
    return;
  }
  // Remembered only after the overwrite and CanCreate checks pass.
  s.ctx.settings.export_path = folder;
  SaveChoices(s.ctx);
  ExportJob job = JobOf(s);
  const ExportFileResult r = BuildExportIndex(job, folder, name, code);
  // Only kFailed is reported; a stopped or cancelled export ends quietly.
  if (r.status == ExportStatus::kFailed) ReportFailure(s, name, r.error);
}

void ExportToClipboard(ExportSession& s) {
  if (ChooseFormat(s, "Select Format for Clipboard Copy", kClipboardFormatList, s.ctx.settings.export_clipboard) < 0)
    return;
  const int code = s.ctx.settings.export_clipboard;
  // The text is produced as a file in a new scratch folder and then copied from there.
  const std::string folder = NewExportScratchFolder(s.ctx.files);
  ExportJob job = JobOf(s);
  // Without a scratch folder, the errno left by NewExportScratchFolder becomes the reported error.
  const ExportFileResult r = folder.empty() ? ExportFileResult{ExportStatus::kFailed, errno, false}
                                            : BuildExportIndex(job, folder, "recipes.txt", code);
  if (r.status == ExportStatus::kFailed) {
    ReportFailure(s, "recipes.txt", r.error);
  } else if (r.created) {
    std::string text;
    // Only a created file is copied; an empty file leaves the clipboard unchanged, and a clipboard
    // failure is logged rather than shown.
    if (ReadWholeFile(folder + "recipes.txt", text) && !text.empty() && !s.services.PutClipboardText(text))
      s.ctx.Log("Export to the Clipboard: the clipboard could not be opened");
  }
  // The scratch folder is removed on every path.
  if (!folder.empty()) DeleteTree(folder);
}

void ExportToEmail(ExportSession& s) {
  const int pos = ChooseFormat(s, "Select Format for Email Attachment", kFileFormatList, s.ctx.settings.export_email);
  if (pos < 0) return;
  const int code = s.ctx.settings.export_email;
  // The attachment is always named "recipes.<ext>", ext again chosen by list position.
  const std::string name = "recipes." + ExtensionOfPosition(pos);
  if (!Available(s, code)) return;
  const std::string folder = NewExportScratchFolder(s.ctx.files);
  ExportJob job = JobOf(s);
  const ExportFileResult r = folder.empty() ? ExportFileResult{ExportStatus::kFailed, errno, false}
                                            : BuildExportIndex(job, folder, name, code);
  // A failed or uncreated export removes the scratch folder; only the failure is reported.
  if (r.status == ExportStatus::kFailed || !r.created) {
    if (r.status == ExportStatus::kFailed) ReportFailure(s, name, r.error);
    if (!folder.empty()) DeleteTree(folder);
    return;
  }
  // The empty recipient is left off the mail command line; a result above 0 means the mail program
  // could not be run.
  if (s.services.SendMailWithAttachment("", "A recipe for you", "Recipe is attached to this message.",
                                        folder + name) > 0) {
    s.dialogs.Message(std::string(kProgramName) + " was unable to open your email program.||" +
                          "Please export to the Clipboard instead.|" +
                          "Then start a new email in your email program,|" + "and paste the recipe into your message.",
                      "OK", 1);
    DeleteTree(folder);
  }
  // Otherwise the attachment stays until the scratch folder is emptied: the
  // mail program may not have read it yet.
}

void ExportToTablet(ExportSession& s) {
  const std::vector<std::string> list = SplitBarList(kTabletFormatList);
  const int pos = Choose(s, "Select Format for Tablet", list, 0);
  if (pos < 0) return;
  // Position 0 selects MOBI, any other position PDF.
  const bool mobi = pos == 0;
  const std::string ext = mobi ? "mobi" : "pdf";
  const int code = mobi ? kExportMobi : kExportPdf;
  // key refers into ctx.settings, so assigning it below changes the remembered FTP settings of
  // that format.
  std::string& key = mobi ? s.ctx.settings.ftp_mobi : s.ctx.settings.ftp_pdf;
  const std::string formText = std::string("Enter Settings for FTP Server (") + (mobi ? "MOBI" : "PDF") +
                               " Format)|Click the FAQ button if you need assistance.";
  const std::string helpKey = mobi ? "pantrela_kindle_recipe" : "pantrela_ipad_recipe";
  if (!Available(s, code)) return;
  const std::string folder = NewExportScratchFolder(s.ctx.files);
  if (folder.empty()) {
    // The errno from the failed folder creation is reported under the file name that would have
    // been written.
    ReportFailure(s, "recipes." + ext, errno);
    return;
  }
  const std::string path = folder + "recipes." + ext;
  ExportJob job = JobOf(s);
  const ExportFileResult r = BuildExportIndex(job, folder, "recipes." + ext, code);
  if (r.status == ExportStatus::kFailed) ReportFailure(s, "recipes." + ext, r.error);
  // The upload form is offered only when the file was created and is present.
  if (r.created && Exists(path)) {
    std::string news;
    {
      // newsText is guarded by newsMutex; a copy is taken so the lock is not held while the form
      // is open.
      std::lock_guard<std::mutex> lock(s.ctx.newsMutex);
      news = s.ctx.newsText;
    }
    std::string settings = key;
    const auto open = [&](const std::string& link) { s.services.OpenWebAddress(s.ctx, link); };
    // The form edits a copy; the remembered settings are replaced and saved only when the form is
    // confirmed.
    if (FtpSettingsForm(s.dialogs, formText, NewsValue(news, helpKey), settings, "Recipes", ext, open)) {
      key = settings;
      SaveChoices(s.ctx);
      const FtpResult up = s.services.Upload(s.ctx, s.dialogs, settings, path);
      // The upload's result text is shown whether it succeeded or not.
      s.dialogs.Message(up.text, "OK", 1);
    }
  }
  // Removed after the upload or cancel, since the file has been sent or is no longer needed.
  DeleteTree(folder);
}

std::string NewsValue(const std::string& newsText, const std::string& key) {
  // Gives the text between the first two double quotes after the first occurrence of key, e.g. key
  // "k" in "k = \"abc\"" gives "abc"; an empty string when the key or either quote is missing.
  if (newsText.empty() || key.empty()) return {};
  const size_t at = newsText.find(key);
  if (at == std::string::npos) return {};
  const size_t open = newsText.find('"', at + key.size());
  if (open == std::string::npos) return {};
  const size_t close = newsText.find('"', open + 1);
  if (close == std::string::npos) return {};
  return newsText.substr(open + 1, close - open - 1);
}

}  // namespace pantrela
