/*
 * Turns the meal calendar into a plain text list and delivers it to a file, the clipboard or an
 * email. MealListText builds the text, and WriteMealList writes it under a folder and name,
 * reporting an empty calendar or a failed write through the session's dialogs. MealExportCommand
 * picks one of the three routes from a popup menu. The clipboard and email routes write the list
 * into a fresh scratch folder, read it back, hand the text on, and then delete the folder.
 */
#include "calendar/meal_export.h"

#include <cerrno>

#include "export/export_formats.h"
#include "export/export_run.h"
#include "foundation/progress.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/shell.h"
#include "foundation/vendor.h"
#include "platform/codepage.h"

namespace pantrela {

namespace {

// Three-letter month names packed with no separator between them.
constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr const char* kScratchName = "meal_list.txt";

// Appends one line ending in CR LF, so every line of the exported text, blank ones included, ends
// the same way.
void Line(std::string& out, std::string_view text) {
  out.append(text);
  out += "\r\n";
}

}  // namespace

std::string MealShortDate(const Ymd& d) {
  // Month m starts at offset (m - 1) * 3 of kMonths; March gives offset 6, "Mar". A month outside
  // 1 to 12 gives an empty month text.
  const std::string month = d.month >= 1 && d.month <= 12 ? std::string(kMonths + (d.month - 1) * 3, 3) : "";
  return month + " " + Format(d.day, "00") + ", " + Format(d.year, "0000");
}

std::string MealLongDate(const Ymd& d) { return WeekdayName(d.year, d.month, d.day) + ", " + MealShortDate(d); }

// Events whose flags are zero are left out. A heading starts whenever an event's long date differs
// from the previous listed event's; it is underlined with as many dashes as it has characters.
// Every heading but the first has two blank lines before it, and each event then takes one line of
// meal time name and title.
std::string MealListText(const MealCalendar& cal, const Ymd& today, const std::string& webAddress) {
  std::string out;
  Line(out, std::string(kProgramName) + " Meal List");
  Line(out, "Exported " + MealShortDate(today) + " - " + webAddress);
  Line(out, "");
  Line(out, "");
  std::string previous;
  bool first = true;
  for (size_t i = 0; i < cal.count(); ++i) {
    const EventRecord e = cal.Event(i);
    if (e.flags == 0) continue;
    const std::string date = MealLongDate(e.date());
    if (first || date != previous) {
      if (!first) {
        Line(out, "");
        Line(out, "");
      }
      Line(out, date);
      Line(out, std::string(date.size(), '-'));
      previous = date;
      first = false;
    }
    Line(out, MealTimeName(e.mealTime) + " - " + e.title);
  }
  return out;
}

// An empty calendar gets a message and kEmpty without touching the disk. Open, Write and Commit
// run in order and stop at the first failure; when the output reports no error code, EIO is used
// so the message still has a system error text.
MealListResult WriteMealList(MealExportSession& s, const std::string& folder, const std::string& fileName) {
  if (s.calendar.count() == 0) {
    s.dialogs.Message("No meals selected", "OK", 1);
    return MealListResult::kEmpty;
  }
  std::string text;
  {
    ProgressScope progress(s.dialogs);
    progress.Update("Exporting Selected Meals", "", 0, 1);
    text = MealListText(s.calendar, s.today, VendorAddressesFromEnvironment().home);
    progress.Update("Exporting Selected Meals", "", 1, 1);
  }
  ExportFileOutput out(folder + fileName);
  if (!out.Open() || !out.Write(text) || !out.Commit()) {
    const int error = out.error() ? out.error() : EIO;
    s.ctx.Log("Export Meal List: " + fileName + " could not be written");
    s.dialogs.Message(FileNameForDisplay(fileName) + " could not be written.||" + SystemErrorText(error) +
                          "|Nothing was saved under this name.",
                      "OK", 1);
    return MealListResult::kFailed;
  }
  return MealListResult::kWritten;
}

// Menu results 0, 1 and 2 choose file, clipboard and email; any other result, such as a dismissed
// popup, does nothing.
void MealExportCommand(MealExportSession& s, int x, int y, int width) {
  const std::vector<std::string> entries(std::begin(kMealExportMenuEntries), std::end(kMealExportMenuEntries));
  switch (s.dialogs.PopupList(x, y, width, entries)) {
    case 0: ExportMealListToFile(s); break;
    case 1: ExportMealListToClipboard(s); break;
    case 2: ExportMealListToEmail(s); break;
    default: break;
  }
}

void ExportMealListToFile(MealExportSession& s) {
  std::string folder = s.ctx.settings.export_path;
  // An empty stored export folder falls back to the default one.
  if (folder.empty()) folder = DefaultExportFolder();
  std::string entered;
  if (!s.dialogs.BrowseFiles("Export Meal List", folder, entered)) return;
  // A trailing slash is added so the folder and file name can be joined by plain concatenation.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string name = FileNameForDisk(ExportFileName(entered, "txt", "meal_list"));
  // An existing file is overwritten only when the first button is chosen; any other answer ends
  // the export.
  if (Exists(folder + name) &&
      s.dialogs.Message(FileNameForDisplay(name) + "|Already Exists!|Do you want to overwrite it?", "OK|Cancel", 1) != 1)
    return;
  if (!CanCreate(folder + name)) {
    s.dialogs.Message(FileNameForDisplay(name) + " cannot be created.|Another program is currently using the file.",
                      "OK", 1);
    return;
  }
  // The folder is saved to the settings before writing, so it is kept even if the write then
  // fails.
  s.ctx.settings.export_path = folder;
  SaveSettings(s.ctx);
  WriteMealList(s, folder, name);
}

void ExportMealListToClipboard(MealExportSession& s) {
  const std::string folder = NewExportScratchFolder(s.ctx.files);
  // An empty result means no scratch folder could be made; the failure is reported against the
  // scratch file path with the current errno.
  if (folder.empty()) {
    ReportWriteFailure(s.ctx, ExportScratchFolder(s.ctx.files) + kScratchName, errno);
    return;
  }
  std::string text;
  // The conditions run left to right, so the clipboard is tried only after a successful write and
  // read-back, and a clipboard failure is only logged.
  if (WriteMealList(s, folder, kScratchName) == MealListResult::kWritten && ReadWholeFile(folder + kScratchName, text) &&
      !s.services.PutClipboardText(text))
    s.ctx.Log("Export Meal List: the clipboard could not be opened");
  // The scratch folder is removed whether or not the steps above succeeded.
  DeleteTree(folder);
}

void ExportMealListToEmail(MealExportSession& s) {
  const std::string folder = NewExportScratchFolder(s.ctx.files);
  if (folder.empty()) {
    ReportWriteFailure(s.ctx, ExportScratchFolder(s.ctx.files) + kScratchName, errno);
    return;
  }
  std::string text;
  // A nonzero result from the mail call counts as failure and points the user to the clipboard
  // route; the subject carries today's short date.
  if (WriteMealList(s, folder, kScratchName) == MealListResult::kWritten && ReadWholeFile(folder + kScratchName, text) &&
      s.services.SendMailWithAttachment("", "Meal List for " + MealShortDate(s.today), text, "") != 0)
    s.dialogs.Message(std::string(kProgramName) + " was unable to open your email program.||" +
                          "Please export to the Clipboard instead.|" +
                          "Then start a new email in your email program,|" + "and paste the recipe into your message.",
                      "OK", 1);
  DeleteTree(folder);
}

}  // namespace pantrela
