/*
 * Runs a modal file chooser inside the program's own window and gives back the folder and file
 * name picked. The free functions work without a window: they build the drive list, find which
 * drive holds a folder, build the sorted entry list and work out how many rows fit. FileBrowser
 * lays its controls into the shared Gui table and paints the list through a painter it installs
 * for the choice-list kind. It turns each event from the modal loop into selection, scrolling,
 * opening, deleting, folder creation or field editing. Folders always end in '/', so a name joins
 * one by plain concatenation.
 */
#include "widgets/file_browser.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/text.h"
#include "platform/codepage.h"
#include "platform/system.h"
#include "widgets/list_widgets.h"
#include "widgets/modal_loop.h"
#include "widgets/text_field.h"

namespace pantrela::widgets {
namespace {

// A path is ready when it may be both listed (read) and entered (execute); an empty path is never
// ready.
bool Ready(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK | X_OK) == 0; }

// Names on disk are UTF-8; the interface draws Windows-1252 texts.
std::string Shown(const std::string& diskText) { return FileNameForDisplay(diskText); }

// A name typed into a field (Windows-1252 text) as the file system takes it.
std::string DiskName(const std::string& typed) { return platform::Utf8FromAnsi(typed); }

}  // namespace

std::vector<BrowserDrive> BrowserDrives() {
  std::vector<BrowserDrive> drives;
  // A drive is skipped once 24 are listed or when its path is already listed; the letter is 'C'
  // plus the count before the push, so the first drive is C and the 24th is Z.
  auto add = [&](const std::string& path, const std::string& label) {
    if (drives.size() >= 24) return;
    for (const auto& d : drives)
      if (d.path == path) return;
    drives.push_back({char('C' + drives.size()), path, label});
  };
  // The root always comes first and so is always drive C.
  add("/", "(/)");
  std::string home = platform::SpecialFolderPath(platform::SpecialFolder::Home);
  // Home needs more than one character; its label drops the path's last character, so
  // "/home/user/" is labelled "(/home/user)".
  if (home.size() > 1) add(home, "(" + Shown(home.substr(0, home.size() - 1)) + ")");
  // Removable mounts follow in the order given and are labelled the same way; a mount equal to an
  // earlier path is skipped.
  for (const auto& m : platform::RemovableMounts()) add(m, "(Removable Disk) " + Shown(m.substr(0, m.size() - 1)));
  return drives;
}

const BrowserDrive* DriveOf(const std::vector<BrowserDrive>& drives, const std::string& folder) {
  // Picks the longest drive path that is a prefix of the folder: with drives "/" and
  // "/media/usb/", the folder "/media/usb/docs/" belongs to the second. Null only when no drive
  // path is a prefix, for instance for an empty or relative folder.
  const BrowserDrive* best = nullptr;
  for (const auto& d : drives) {
    if (folder.rfind(d.path, 0) == 0 && (!best || d.path.size() > best->path.size())) best = &d;
  }
  return best;
}

std::string BrowserShownName(const std::string& name) {
  // Only names written all in capitals change: any lowercase ASCII letter, or no letter at all,
  // leaves the name as it is; otherwise everything after the first character is lowered, so
  // "README.TXT" shows as "Readme.txt".
  bool upper = false;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return name;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  if (!upper) return name;
  std::string out = name;
  for (size_t i = 1; i < out.size(); ++i) out[i] = textops::LowerAsciiChar(out[i]);
  return out;
}

std::vector<BrowserEntry> BuildBrowserList(const std::vector<BrowserDrive>& drives, const std::string& folder,
                                           const std::string& desktop, const std::string& documents) {
  std::vector<BrowserEntry> list;
  // Desktop and My Documents are always added before the drives, so the list is never empty; they
  // carry '0' as their drive letter.
  list.push_back({'0', kBrowseDesktop, "Desktop", desktop});
  list.push_back({'0', kBrowseDocuments, "My Documents", documents});
  for (const auto& d : drives)
    list.push_back({d.letter, kBrowseDrive, std::string("Drive ") + d.letter + ":    " + d.label, d.path});
  // Folder contents are listed only when the folder lies on a known drive; otherwise just the
  // fixed entries and the drives appear.
  if (const BrowserDrive* own = DriveOf(drives, folder)) {
    // A drive's own root gets no "..", so going up never leaves the drive.
    if (folder != own->path) list.push_back({own->letter, kBrowseParent, "..", ".."});
    // A folder that cannot be opened leaves the list without contents instead of failing.
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // The path for stat is built by appending the name, so the folder must end with '/'.
        int type = e->d_type == DT_DIR ? kBrowseFolder : kBrowseFile;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
          // Links show what they point to; dangling ones are left out.
          struct stat st {};
          if (::stat((folder + name).c_str(), &st) != 0) continue;
          type = S_ISDIR(st.st_mode) ? kBrowseFolder : kBrowseFile;
        }
        // name keeps the disk bytes used for opening and deleting; the shown text is converted and
        // recapitalised for display only.
        list.push_back({own->letter, type, BrowserShownName(Shown(name)), name});
      }
      ::closedir(dir);
    }
  }
  // Case-insensitive order of the keys, each folded once.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    std::string k = list[i].Key();
    textops::LowerAsciiInPlace(k);
    keys.emplace_back(std::move(k), i);
  }
  // stable_sort keeps entries with equal folded keys in the order they were added; the comparison
  // is by unsigned byte, so bytes above 127 sort after all ASCII.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BrowserEntry> sorted;
  sorted.reserve(list.size());
  // Entries are moved out by index, leaving list in a moved-from state; it is not used again.
  for (const auto& k : keys) sorted.push_back(std::move(list[k.second]));
  return sorted;
}

int BrowserRows(int clientHeight, int fieldHeight) {
  // fieldHeight is held at 1 or more so the division is never by zero.
  const int fh = std::max(1, fieldHeight);
  // Rows left after the title, the destination and field lines and the buttons, between 1 and 18:
  // a 600-pixel client with 23-pixel fields gives (600 − 28 − 23 − 180) / 23 = 16 rows, and
  // Build's box is then 23 × 16 + 28 + 23 + 130 = 549 pixels high.
  return std::clamp((clientHeight - 28 - fh - 180) / fh, 1, 18);
}

namespace {

// Width of the scroll-bar column to the right of the list, shared by the arrow buttons, the track
// and the thumb.
constexpr int kBarWide = 22;

// The browser itself: its layout, the list with its selection and scroll,
// the file-name field and what each event does to them.
class FileBrowser {
 public:
  FileBrowser(Gui& gui, WindowDialogs& dialogs, const std::string& title, const std::string& folder,
              const std::string& fileName);
  // True when a choice was made (OK or a file opened); `folder()` and
  // `fileName()` hold it.
  bool Run();
  const std::string& folder() const { return folder_; }
  const std::string& fileName() const { return fileName_; }

 private:
  void StartFolder(const std::string& given);
  void Build();
  void AddTexts(int& n);
  void PaintList(Gui& g, int index);
  void RepaintList();
  void RepaintAll();
  void EmptyField();
  void Rebuild();
  void ChangeFolder(const std::string& to);
  void Open(int row);
  void AskDelete(int row);
  void NewFolder();
  // One event; true when the browser ends (result_ set).
  bool Handle(int id);
  bool HandleListKeys(const platform::InputState& in);
  bool HandleListMouse(const platform::InputState& in);
  void HandleField(const platform::InputState& in);
  // The largest first_ that still fills the view: 30 entries and 18 rows give 12, and fewer
  // entries than rows give 0.
  int LastFirst() const { return std::max(0, int(list_.size()) - rows_); }
  // The field's text as a name on disk. The name given to the browser,
  // still shown unchanged, keeps its own bytes (it may hold characters the
  // field cannot show).
  void Accept() {
    const std::string& typed = gui_.table[size_t(fieldIndex_)].caption;
    // Typing the given name back after the field was emptied still converts it, since EmptyField
    // clears fieldShowsGiven_.
    if (!(fieldShowsGiven_ && typed == Shown(fileName_))) fileName_ = DiskName(typed);
    result_ = 1;
  }

  Gui& gui_;
  WindowDialogs& dialogs_;
  const std::string title_;
  const std::vector<BrowserDrive> drives_;
  std::string desktop_, documents_;
  std::string folder_, fileName_;
  int rows_ = 1;
  // Positions of the list, the destination line and the file-name field in gui_.table, set by each
  // Build.
  int listIndex_ = -1, destIndex_ = -1, fieldIndex_ = -1;
  std::vector<BrowserEntry> list_;
  // sel_ is the selected entry (-1 for none) and first_ the entry in the top visible row.
  int sel_ = -1, first_ = 0;
  int result_ = -1;  // -1 running, 0 cancelled, 1 chosen
  // Decides what Enter does: accept the field's name when true, open the selection when false;
  // list keys, list clicks and folder changes clear it.
  bool fieldHasKeyboard_ = false;
  bool fieldShowsGiven_ = true;  // the field was filled from the given name and not emptied since
  bool dragging_ = false;
  FieldCaret caret_;
};

FileBrowser::FileBrowser(Gui& gui, WindowDialogs& dialogs, const std::string& title, const std::string& folder,
                         const std::string& fileName)
    : gui_(gui), dialogs_(dialogs), title_(title), drives_(BrowserDrives()), fileName_(fileName), caret_(gui) {
  const std::string home = platform::SpecialFolderPath(platform::SpecialFolder::Home);
  desktop_ = platform::SpecialFolderPath(platform::SpecialFolder::Desktop);
  documents_ = platform::SpecialFolderPath(platform::SpecialFolder::Documents);
  // A missing Desktop or Documents folder falls back to home, so both fixed entries lead
  // somewhere.
  if (!IsDirectory(desktop_)) desktop_ = home;
  if (!IsDirectory(documents_)) documents_ = home;
  StartFolder(folder);
  // The row count is fixed here from the window's height when the browser opens.
  rows_ = BrowserRows(gui.Height(), gui.fonts.fieldHeight);
}

// The folder is cut back to its last '/'; an empty one, or one whose drive
// is not ready, becomes the first ready drive.
void FileBrowser::StartFolder(const std::string& given) {
  const size_t slash = given.rfind('/');
  // A path without any '/' gives an empty folder: "notes.txt" starts at the first ready drive,
  // while "/home/user/notes.txt" starts in "/home/user/" when its drive is ready.
  folder_ = slash == std::string::npos ? std::string() : given.substr(0, slash + 1);
  const BrowserDrive* own = folder_.empty() ? nullptr : DriveOf(drives_, folder_);
  if (own && Ready(own->path)) return;
  // When no drive is ready, "/" is kept.
  folder_ = "/";
  for (const auto& d : drives_) {
    if (Ready(d.path)) {
      folder_ = d.path;
      return;
    }
  }
}

void FileBrowser::Build() {
  const int FH = gui_.fonts.fieldHeight;
  // The box is 700 pixels wide and grows with the rows, centred, with its top kept on screen.
  const int W = 700, H = FH * rows_ + 28 + FH + 130;
  const int left = gui_.Width() / 2 - W / 2, top = std::max(0, gui_.Height() / 2 - H / 2);
  const int listLeft = left + 20, listTop = top + 44;
  const int listRight = left + W - 20 - kBarWide, listBottom = listTop + FH * rows_ + 2;
  int n = 0;
  gui_.AddModalBox(n, left, top, W, H);
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left, .y1 = top + 8, .x2 = left + W,
                      .y2 = top + 36, .foreground = kBlack, .font = kFontListBold, .caption = title_.substr(0, 200),
                      .align = 2});
  // The list must be followed at once by the up and down arrows, because RepaintList draws
  // listIndex_ + 1 and + 2.
  listIndex_ = gui_.AddControl(n, {.id = kIdBrowserList, .kind = kKindChoiceList, .x1 = listLeft, .y1 = listTop,
                                   .x2 = listRight, .y2 = listBottom, .foreground = kBlack, .background = kWhite,
                                   .font = kFontList});
  gui_.AddControl(n, {.id = kIdBrowserUp, .kind = kKindButton, .x1 = listRight, .y1 = listTop,
                      .x2 = listRight + kBarWide, .y2 = listTop + 22, .foreground = kBlack,
                      .background = kButtonFace, .font = kFontList, .caption = "ARROW_UP"});
  gui_.AddControl(n, {.id = kIdBrowserDown, .kind = kKindButton, .x1 = listRight, .y1 = listBottom - 22,
                      .x2 = listRight + kBarWide, .y2 = listBottom, .foreground = kBlack,
                      .background = kButtonFace, .font = kFontList, .caption = "ARROW_DOWN"});
  // AddTexts reads the list's rectangle back from the table, so it must follow the list.
  AddTexts(n);
  const char* captions[3] = {"New Folder", "OK", "Cancel"};
  // Three 130-pixel buttons with 10-pixel gaps make 410 pixels, centred 40 pixels above the box's
  // bottom; their ids kIdButtonBase + 0, 1 and 2 are what Handle tests for New Folder, OK and
  // Cancel.
  const int bW = 130, buttonsLeft = left + W / 2 - (3 * bW + 20) / 2, buttonsY = top + H - 40;
  for (int i = 0; i < 3; ++i) {
    const int x = buttonsLeft + i * (bW + 10);
    gui_.AddControl(n, {.id = kIdButtonBase + i, .kind = kKindButton, .x1 = x, .y1 = buttonsY, .x2 = x + bW,
                        .y2 = buttonsY + 28, .foreground = kBlack, .background = kButtonFace,
                        .font = kFontButton, .caption = captions[i]});
  }
  // The end marker trims any controls left in the table beyond this layout.
  gui_.AddControl(n, {.id = kIdEnd});
}

// The destination line and the file-name field under the list.
void FileBrowser::AddTexts(int& n) {
  const Control& list = gui_.table[size_t(listIndex_)];
  const int FH = gui_.fonts.fieldHeight;
  // Both lines start 110 pixels into the list and reach the right edge of the scroll bar; their
  // labels end 8 pixels before that, right-aligned.
  const int listLeft = list.x1, right = list.x2 + kBarWide, textLeft = listLeft + 110;
  const int lineY = list.y2 + 12, fieldY = lineY + FH + 10;
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = listLeft, .y1 = lineY, .x2 = textLeft - 8,
                      .y2 = lineY + FH, .foreground = kBlack, .font = kFontMessage, .caption = "Destination:",
                      .align = 1});
  destIndex_ = gui_.AddControl(n, {.id = kIdBrowserDestination, .kind = kKindText, .x1 = textLeft, .y1 = lineY,
                                   .x2 = right, .y2 = lineY + FH, .foreground = kBlack, .font = kFontScreen});
  gui_.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = listLeft, .y1 = fieldY, .x2 = textLeft - 8,
                      .y2 = fieldY + FH, .foreground = kBlack, .font = kFontMessage, .caption = "File Name:",
                      .align = 1});
  fieldIndex_ = gui_.AddControl(n, {.id = kIdFieldBase, .kind = kKindTextField, .x1 = textLeft, .y1 = fieldY,
                                    .x2 = right, .y2 = fieldY + FH, .foreground = kBlack, .background = kWhite,
                                    .font = kFontScreen, .maxLength = kMaxFieldText});
}

void FileBrowser::PaintList(Gui& g, int index) {
  const Control& c = g.table[size_t(index)];
  const int FH = g.fonts.fieldHeight;
  g.canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kFrameColour);
  for (int r = 0; r < rows_ && first_ + r < int(list_.size()); ++r) {
    // Each row is FH high and starts one pixel below the frame; HandleListMouse inverts this to
    // find the row clicked.
    const int i = first_ + r, y = c.y1 + 1 + FH * r;
    const BrowserEntry& e = list_[size_t(i)];
    const bool on = i == sel_;
    if (on) g.canvas.FillRect(c.x1 + 1, y, c.x2 - 1, y + FH, kNavy);
    // Folder contents are indented under their drive.
    const int indent = (e.type == kBrowseParent || e.type == kBrowseFolder || e.type == kBrowseFile) ? 30 : 5;
    // Folders get a trailing '/' on screen only; drives are drawn bold.
    const std::string text = e.type == kBrowseFolder ? e.shown + "/" : e.shown;
    g.canvas.DrawText(c.x1 + indent, y + 1, platform::kTextLeft, on ? kWhite : kBlack,
                      g.fonts[e.type == kBrowseDrive ? kFontListBold : kFontList], text);
  }
  // The track between the arrows, with a thumb for the visible part.
  const int trackTop = c.y1 + 22, trackBottom = c.y2 - 22;
  // DrawControl clipped painting to the list's rectangle; the clip is widened to take in the bar
  // column to its right.
  g.canvas.SetClip(c.x1, c.y1, c.x2 + kBarWide, c.y2);
  g.canvas.FramedFill(c.x2, trackTop, c.x2 + kBarWide, trackBottom, Rgb(220, 220, 220), kFrameColour);
  const ScrollThumb t =
      ScrollThumb::Place(trackTop, std::max(1, trackBottom - trackTop), int(list_.size()), rows_, first_);
  // No thumb is drawn when every entry fits.
  if (t.Scrolls()) g.canvas.FramedFill(c.x2 + 1, t.top, c.x2 + kBarWide - 1, t.top + t.height, kButtonFace, kBlack);
}

void FileBrowser::RepaintList() {
  const Control& c = gui_.table[size_t(listIndex_)];
  gui_.DrawControl(listIndex_);
  // The arrow buttons lie in the bar column that is presented with the list, so they are drawn
  // again first.
  gui_.DrawControl(listIndex_ + 1);
  gui_.DrawControl(listIndex_ + 2);
  // The presented rectangle is the list plus the bar column, with both edges included.
  gui_.ShowBuffer(c.x1, c.y1, c.x2 + kBarWide - c.x1 + 1, c.y2 - c.y1 + 1);
}

void FileBrowser::RepaintAll() {
  gui_.DrawAllControls();
  gui_.ShowAll();
}

void FileBrowser::EmptyField() {
  Control& f = gui_.table[size_t(fieldIndex_)];
  f.caption.clear();
  f.caret = f.anchor = f.selectionEnd = f.firstVisible = 0;
  // From now on Accept converts whatever is typed.
  fieldShowsGiven_ = false;
}

void FileBrowser::Rebuild() {
  list_ = BuildBrowserList(drives_, folder_, desktop_, documents_);
  // A rebuilt list may be shorter, so the selection and scroll are pulled back into range instead
  // of being reset.
  sel_ = std::clamp(sel_, -1, int(list_.size()) - 1);
  first_ = std::clamp(first_, 0, LastFirst());
}

// After every change of folder the list is rebuilt, selection and scroll
// reset and the file-name field emptied.
void FileBrowser::ChangeFolder(const std::string& to) {
  folder_ = to;
  sel_ = -1;
  first_ = 0;
  Rebuild();
  EmptyField();
  fieldHasKeyboard_ = false;
  // The destination line shows the folder, cut to 219 bytes, the same cap AddControl puts on
  // captions.
  gui_.table[size_t(destIndex_)].caption = Shown(folder_).substr(0, 219);
}

void FileBrowser::Open(int row) {
  if (row < 0 || row >= int(list_.size())) return;
  // The entry is copied because ChangeFolder rebuilds list_, which would leave a reference
  // dangling.
  const BrowserEntry e = list_[size_t(row)];
  switch (e.type) {
    case kBrowseDrive:
      if (Ready(e.name)) ChangeFolder(e.name);
      else dialogs_.Message(std::string("Drive ") + e.drive + ": Not Ready", "OK", 1);
      break;
    case kBrowseParent: {
      // Going up drops the trailing '/' and cuts after the one before it: "/home/user/docs/"
      // becomes "/home/user/". ".." is listed only below a drive's root, so there is always such a
      // '/'.
      const std::string up = folder_.substr(0, folder_.size() - 1);
      ChangeFolder(up.substr(0, up.rfind('/') + 1));
      break;
    }
    case kBrowseFolder: ChangeFolder(folder_ + e.name + "/"); break;
    case kBrowseDesktop:
    case kBrowseDocuments:
      // Desktop and Documents carry their paths in name; an empty path does nothing.
      if (!e.name.empty()) ChangeFolder(e.name);
      break;
    case kBrowseFile:
      // The name as it is on disk, not as it is shown.
      fileName_ = e.name;
      result_ = 1;
      // Returns without repainting, since the browser ends.
      return;
  }
  RepaintAll();
}

void FileBrowser::AskDelete(int row) {
  // Copied for the same reason as in Open: Rebuild replaces list_.
  const BrowserEntry e = list_[size_t(row)];
  if (e.type != kBrowseFolder && e.type != kBrowseFile) return;
  const std::string path = folder_ + e.name;
  std::string question;
  if (e.type == kBrowseFolder) {
    question = "(Folder)|" + Shown(e.name);
  } else {
    struct stat st {};
    // A file whose size cannot be read is shown as 0 bytes.
    const long long size = ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    question = "(File)|" + Shown(e.name) + "|" + Format(double(size), "#,") + " Bytes";
  }
  // Only the first button, Delete, goes on.
  if (dialogs_.Message(question, "Delete|Cancel", 2) != 1) return;
  // DeleteTree removes a link to a folder as a link, leaving what it points to.
  if (e.type == kBrowseFolder) DeleteTree(path + "/");
  else DeleteFile(path);
  // The selection moves to the row above the deleted one, so deleting row 5 selects row 4; the
  // scroll then follows the selection.
  sel_ = std::max(-1, row - 1);
  Rebuild();
  EmptyField();
  if (sel_ >= 0) first_ = ScrollToShow(first_, sel_, sel_ + 1, rows_);
  RepaintAll();
}

void FileBrowser::NewFolder() {
  std::vector<FormField> fields(1);
  fields[0].maxChars = 60;
  const int b = dialogs_.Form("Add New Folder To|" + Shown(folder_), "", 1, "OK|Cancel", 60, fields);
  // Blanks around the typed name are trimmed.
  const std::string name = fields.empty() ? std::string() : std::string(textops::TrimBlanks(fields[0].text));
  // Empty names, "." and ".." are refused; the name is converted to disk bytes before the folder
  // is made.
  if (b == 1 && !name.empty() && name != "." && name != "..") {
    CreateFolders(folder_ + DiskName(name) + "/");
    // Rebuild keeps the selection and scroll, so the new folder is not selected.
    Rebuild();
  }
  // Repainted even on Cancel, since the form was drawn over the browser.
  RepaintAll();
}

bool FileBrowser::HandleListKeys(const platform::InputState& in) {
  if (list_.empty() || !in.keyDown) return false;
  // Keys that NavigationTarget does not map fall through to the field.
  const auto to = NavigationTarget(in.virtualKey, sel_, int(list_.size()), rows_);
  if (!to) return false;
  const int wasSel = sel_, wasFirst = first_;
  sel_ = *to;
  fieldHasKeyboard_ = false;
  first_ = ScrollToShow(first_, sel_, sel_ + 1, rows_);
  if (sel_ != wasSel || first_ != wasFirst) RepaintList();
  // A navigation key counts as used even when nothing moves, such as Up on the first row, so it
  // never reaches the field.
  return true;
}

// Mouse on the list: select, open the selected row, delete, drag; the
// arrows step one row while held and the wheel scrolls. True when the
// event was used.
bool FileBrowser::HandleListMouse(const platform::InputState& in) {
  const int wasSel = sel_, wasFirst = first_;
  const Control& lc = gui_.table[size_t(listIndex_)];
  const int count = int(list_.size());
  if (in.pressed && lc.Contains(in.mouseX, in.mouseY)) {
    // With FH 23 and first_ 10, a press 50 pixels below the list's top gives (50 − 1) / 23 = 2, so
    // row 12.
    const int row = first_ + (in.mouseY - lc.y1 - 1) / gui_.fonts.fieldHeight;
    // Presses below the last entry are ignored, and so are presses in the partial row under the
    // view.
    if (row >= 0 && row < count && row < first_ + rows_) {
      fieldHasKeyboard_ = false;
      if (in.heldButton == 2) {
        sel_ = row;
        RepaintList();
        AskDelete(row);
        return true;
      }
      if (in.heldButton == 1) {
        // A left press on the row already selected opens it, so two clicks on a row open it.
        if (row == sel_) {
          gui_.ForgetPress();
          Open(row);
          return true;
        }
        sel_ = row;
        dragging_ = true;
        // The repeat timer keeps drag scrolling going while the pointer rests outside the list.
        if (!gui_.window.TimerRunning(platform::kTimerRepeat)) gui_.window.SetTimer(platform::kTimerRepeat, 40);
      }
    }
  } else if (dragging_ && in.heldButton == 1 && !in.released) {
    // While dragging, each event with the pointer above or below the list scrolls one row, timer
    // ticks included, which is 25 rows a second at 40 ms.
    if (in.mouseY < lc.y1) first_ = std::max(0, first_ - 1);
    else if (in.mouseY > lc.y2) first_ = std::min(LastFirst(), first_ + 1);
  }
  if (in.released || in.heldButton == 0) dragging_ = false;
  const bool held = in.heldButton == 1 && !in.released;
  // gui_.pressedId is the control under the held pointer, set by TrackPointer; an arrow steps once
  // on the press and once on each repeat tick.
  if (held && (in.pressed || (in.timer && in.lastTimer == platform::kTimerRepeat))) {
    if (gui_.pressedId == kIdBrowserUp) first_ = std::max(0, first_ - 1);
    else if (gui_.pressedId == kIdBrowserDown) first_ = std::min(LastFirst(), first_ + 1);
  }
  // A positive wheel step moves the view up.
  if (in.wheelSteps) first_ = std::clamp(first_ - in.wheelSteps, 0, LastFirst());
  // When nothing changed, false lets the event reach the file-name field.
  if (sel_ == wasSel && first_ == wasFirst) return false;
  RepaintList();
  return true;
}

// Every other key, and a click on the field, goes to the file-name field.
void FileBrowser::HandleField(const platform::InputState& in) {
  const Control& fc = gui_.table[size_t(fieldIndex_)];
  // A left press or drag inside the field goes to it; a key or a press gives the field the
  // keyboard, a drag alone does not.
  const bool toField = in.charKey != 0 || in.keyDown ||
                       (in.heldButton == 1 && (in.pressed || in.moved) && fc.Contains(in.mouseX, in.mouseY));
  if (!toField) return;
  if (in.charKey != 0 || in.keyDown || in.pressed) fieldHasKeyboard_ = true;
  caret_.Edit();
}

bool FileBrowser::Handle(int id) {
  const platform::InputState& in = gui_.Input();
  if (id == kIdButtonBase + 0) {
    NewFolder();
    return false;
  }
  if (id == kIdButtonBase + 1) {
    Accept();
    return true;
  }
  // Escape cancels whatever control the event names.
  if (id == kIdButtonBase + 2 || in.charKey == platform::kCharEscape) {
    result_ = 0;
    return true;
  }
  if (in.timer && in.lastTimer == kTimerCaret) {
    caret_.Blink();
    return false;
  }
  if (in.charKey == platform::kCharEnter) {
    // With no selection nothing opens, and opening a folder or drive keeps the browser running.
    if (fieldHasKeyboard_) Accept();
    else Open(sel_);
    return result_ >= 0;
  }
  // The list sees keys before the mouse; what neither uses goes to the field.
  if (HandleListKeys(in) || HandleListMouse(in)) return result_ >= 0;
  HandleField(in);
  return false;
}

bool FileBrowser::Run() {
  if (gui_.ctx.Quitting()) return false;
  {
    ModalLoop loop(gui_);
    // A relayout lays out the controls again, but rows_ keeps its first value.
    loop.relayout = [this] { Build(); };
    Build();
    // ChangeFolder needs the indices that Build sets, and it empties the field, so the given name
    // is put back after it.
    ChangeFolder(folder_);
    Control& f = gui_.table[size_t(fieldIndex_)];
    // The given name is shown converted and cut to the field's length, with the caret after it.
    f.caption = Shown(fileName_).substr(0, kMaxFieldText);
    fieldShowsGiven_ = true;
    f.caret = f.anchor = f.selectionEnd = int(f.caption.size());
    KeepCaretVisible(gui_, f);
    // PaintList paints the choice-list kind while the browser runs; the old painter is kept and
    // put back below.
    Gui::KindPainter old = gui_.SetKindPainter(kKindChoiceList, [this](Gui& g, int i) { PaintList(g, i); });
    // Set after Build, because AddControl clears caretField whenever a table is started.
    gui_.caretField = fieldIndex_;
    RepaintAll();
    caret_.Focus(fieldIndex_);
    int id = 0;
    // A loop that stops without a choice leaves result_ at -1, which Run reports as false.
    while (result_ < 0 && loop.Next(id)) {
      if (Handle(id)) break;
    }
    // The repeat timer may still run from a list drag or a held arrow.
    gui_.window.KillTimer(platform::kTimerRepeat);
    gui_.SetKindPainter(kKindChoiceList, old);
  }
  return result_ == 1;
}

}  // namespace

bool RunFileBrowser(Gui& gui, WindowDialogs& dialogs, const std::string& title, std::string& folder,
                    std::string& fileName) {
  // folder and fileName are written only when a choice was made; a cancel leaves them as given.
  FileBrowser browser(gui, dialogs, title, folder, fileName);
  if (!browser.Run()) return false;
  folder = browser.folder();
  fileName = browser.fileName();
  return true;
}

}  // namespace pantrela::widgets
