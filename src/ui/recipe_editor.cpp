// The recipe editor (screen 9) and the editing flow around it.
#include <algorithm>
#include <map>

#include "database/editing.h"
#include "database/master_index.h"
#include "database/photo.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/text.h"
#include "ingredients/resize.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "ui/recipe_view.h"
#include "ui/screens.h"
#include "ui/spell_check.h"
#include "widgets/text_area.h"

namespace pantrela::ui {

using namespace widgets;

namespace {

// Background colour of the whole editor page, painted as the first full-window fill in Layout.
constexpr uint32_t kEditorPage = Rgb(214, 224, 230);
// Written into ctx.screen while Run is active; the previous screen number is put back when Run
// returns.
constexpr int kScreenEditor = 9;

// The ten bottom buttons use consecutive ids from kIdEdLoadPhoto, so button i gets kIdEdLoadPhoto
// + i; i = 7 is kIdEdServes (157), whose empty caption Layout replaces with "Serves N".
enum EditorIds : int {
  kIdEdTitle = 140, kIdEdIngredients = 141, kIdEdDirections = 142, kIdEdChapter = 143, kIdEdPhoto = 144,
  kIdEdLoadPhoto = 150, kIdEdSavePhoto, kIdEdCopyPhoto, kIdEdPastePhoto, kIdEdDeletePhoto, kIdEdSpell, kIdEdResize,
  kIdEdServes, kIdEdSave, kIdEdCancel,
};

constexpr const char* kNoPhotoOnClipboard = "There is no photo on the clipboard";

// Edits the collection's current record in place through rec_. areas_ holds three text areas: 0 is
// the title, 1 the ingredients and 2 the directions; info records never show area 1.
class Editor {
 public:
  // The areas are filled from the record before any window places them; Layout later gives them
  // real bounds.
  explicit Editor(Screens& s) : s_(s), rec_(s.collection.current()) {
    info_ = rec_.kind() == kKindInfo;
    FillEditorAreas(rec_, areas_);
    focus_ = 0;
  }

  // Returns 1 when Save succeeded and 2 on Cancel or when the program is quitting, because result_
  // stays 0 in that case.
  int Run() {
    Gui& g = s_.gui;
    AppContext& ctx = s_.ctx;
    const int previous = ctx.screen;
    ctx.screen = kScreenEditor;
    // The caller's control table is saved here and restored at the end, because Layout rebuilds
    // the table for the editor.
    g.SaveControls();
    // Every kKindTextArea control, including the photo frame, is drawn by PaintControl while the
    // editor runs; the painter is removed again before returning.
    g.SetKindPainter(kKindTextArea, [this](Gui&, int index) { PaintControl(index); });
    g.window.redraw = true;
    // Queues an event so the first wait returns at once and the pending redraw lays out and paints
    // the screen.
    g.window.PostTimerMessage(0);
    g.window.SetTimer(kTimerCaretBlink, kCaretBlinkMs);
    while (!ctx.Quitting() && result_ == 0) {
      const int id = g.WaitEvent(true);
      if (ctx.Quitting()) break;
      // A pending redraw consumes the event: the screen is laid out and painted, and that event is
      // never dispatched.
      if (g.window.redraw) {
        g.window.redraw = false;
        Layout();
        Paint();
        continue;
      }
      Dispatch(id);
    }
    g.window.KillTimer(kTimerCaretBlink);
    g.SetKindPainter(kKindTextArea, nullptr);
    g.RestoreControls();
    ctx.screen = previous;
    g.window.redraw = true;
    return result_ == 0 ? 2 : result_;
  }

 private:
  TextArea& Area(int i) { return areas_[size_t(i)]; }
  TextArea& Focused() { return areas_[size_t(focus_)]; }
  // The title (0) and directions (2) are always shown; ingredients (1) only for non-info records.
  bool Shown(int i) const { return i == 0 || i == 2 || !info_; }

  // Rebuilds the whole control table on each call, using n as the running index and ending with
  // kIdEnd. A text-area control's value names the area it draws; value 3 marks the photo frame.
  void Layout() {
    Gui& g = s_.gui;
    const int W = g.Width(), H = g.Height();
    int n = 0;
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x2 = W, .y2 = H, .background = kEditorPage});
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x2 = W, .y2 = kTabBarHeight, .background = kTopBarColour});
    g.AddControl(n, {.id = kIdTopBar, .x2 = W, .y2 = kTabBarHeight});
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = 20, .y1 = 10, .x2 = W - 20, .y2 = 36,
                     .foreground = kWhite, .font = kFontHeading24, .caption = "Recipe Editor"});
    const int labelW = 110;
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = 20, .y1 = 58, .x2 = 20 + labelW, .y2 = 80,
                     .foreground = kBlack, .font = kFontMessage, .caption = "Title:"});
    // The title area is one field high plus 8 pixels of padding.
    Place(0, 20 + labelW, 54, W - 20, 54 + g.fonts.fieldHeight + 8);
    g.AddControl(n, {.id = kIdEdTitle, .kind = kKindTextArea, .x1 = Area(0).left, .y1 = Area(0).top,
                     .x2 = Area(0).right, .y2 = Area(0).bottom, .value = 0});
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = 20, .y1 = 98, .x2 = 20 + labelW, .y2 = 120,
                     .foreground = kBlack, .font = kFontMessage, .caption = "Chapter:"});
    g.AddControl(n, {.id = kIdEdChapter, .kind = kKindButton, .x1 = 20 + labelW, .y1 = 94, .x2 = 20 + labelW + 360,
                     .y2 = 124, .background = kWhite, .font = kFontScreen,
                     .caption = s_.collection.ChapterDisplayName(rec_.chapterKey())});
    // Buttons: two rows at the bottom.
    const char* captions[10] = {"Load Photo", "Save Photo", "Copy Photo", "Paste Photo", "Delete Photo",
                                "Spell Check", "Resize", "", "Save", "Cancel"};
    const std::string serves = "Serves " + std::to_string(rec_.servings());
    // Five buttons per row with four 10-pixel gaps inside 20-pixel margins; for W = 800, bw = (800
    // - 40 - 40) / 5 = 144.
    const int bw = (W - 40 - 4 * 10) / 5;
    for (int i = 0; i < 10; ++i) {
      const int row = i / 5, col = i % 5;
      // The two rows start 88 and 46 pixels above the bottom edge.
      const int x = 20 + col * (bw + 10), y = H - 88 + row * 42;
      g.AddControl(n, {.id = kIdEdLoadPhoto + i, .kind = kKindButton, .x1 = x, .y1 = y, .x2 = x + bw, .y2 = y + 34,
                       .background = kButtonFace, .font = kFontButton, .caption = i == 7 ? serves : captions[i]});
    }
    // Photo frame at the right, text areas to its left.
    const int photoX1 = W - 20 - 200, top = 150, bottom = H - 100;
    g.AddControl(n, {.id = kIdEdPhoto, .kind = kKindTextArea, .x1 = photoX1, .y1 = top, .x2 = W - 20, .y2 = top + 160,
                     .value = 3});
    const int textRight = photoX1 - 14;
    if (info_) {
      Label(n, 20, "Text:");
      Place(2, 20, top, textRight, bottom);
    } else {
      // Ingredients take 45% of the text width; for W = 800, textRight = 566 and mid = 20 + 546 *
      // 45 / 100 = 265.
      const int mid = 20 + (textRight - 20) * 45 / 100;
      Label(n, 20, "Ingredients:");
      Label(n, mid + 10, "Directions:");
      // In info mode area 1 is never placed and gets no control, so RepaintArea(1) finds nothing
      // and returns.
      Place(1, 20, top, mid, bottom);
      Place(2, mid + 10, top, textRight, bottom);
      g.AddControl(n, {.id = kIdEdIngredients, .kind = kKindTextArea, .x1 = Area(1).left, .y1 = top,
                       .x2 = Area(1).right, .y2 = bottom, .value = 1});
    }
    g.AddControl(n, {.id = kIdEdDirections, .kind = kKindTextArea, .x1 = Area(2).left, .y1 = top, .x2 = Area(2).right,
                     .y2 = bottom, .value = 2});
    g.AddControl(n, {.id = kIdEnd});
    // Only the focused area carries the focus flag after a relayout.
    for (int i = 0; i < 3; ++i) Area(i).focus = i == focus_;
  }

  void Label(int& n, int x, const char* caption) {
    s_.gui.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x, .y1 = 126, .x2 = x + 200, .y2 = 148,
                          .foreground = kBlack, .font = kFontMessage, .caption = caption});
  }

  // Changing bounds changes line wrapping, so the text is laid out again and the caret scrolled
  // back into view.
  void Place(int i, int x1, int y1, int x2, int y2) {
    TextArea& a = Area(i);
    a.left = x1;
    a.top = y1;
    a.right = x2;
    a.bottom = y2;
    SetAreaFont(s_.gui, a, kFontScreen);
    LayoutText(a);
    ScrollCaretIntoView(a);
  }

  // For the photo frame the photo is decoded on every paint. It is scaled to fit a 4-pixel inset
  // with its aspect ratio kept, then centred. For a 200x160 frame and a 640x480 photo: k =
  // min(192/640, 152/480) = 0.3, giving 192x144 placed 4 pixels lower.
  void PaintControl(int index) {
    Gui& g = s_.gui;
    const Control& c = g.table[size_t(index)];
    if (c.value == 3) {
      g.canvas.FramedFill(c.x1, c.y1, c.x2, c.y2, kWhite, kFrameColour);
      PhotoBitmap bm = DecodePhoto(s_.ctx, rec_.photo);
      if (bm.empty()) {
        g.canvas.DrawText((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2 - 10, platform::kTextCentre, kBlack,
                          g.fonts[kFontScreen], "No Photo");
        return;
      }
      const int bw = c.x2 - c.x1 - 8, bh = c.y2 - c.y1 - 8;
      const double k = std::min(double(bw) / bm.width, double(bh) / bm.height);
      const int w = std::max(1, int(bm.width * k)), h = std::max(1, int(bm.height * k));
      g.canvas.DrawPictureScaled(platform::PictureFromImage(bm.image), c.x1 + 4 + (bw - w) / 2, c.y1 + 4 + (bh - h) / 2,
                                 w, h);
      return;
    }
    // Values 0 to 2 index the text areas directly.
    DrawTextArea(g, Area(c.value), kWhite, caretOn_);
  }

  void Paint() {
    s_.gui.DrawAllControls();
    s_.gui.ShowAll();
  }

  // Maps an area index to its control id; a control missing from the table, such as ingredients in
  // info mode, is skipped.
  void RepaintArea(int i) {
    Gui& g = s_.gui;
    const int ids[3] = {kIdEdTitle, kIdEdIngredients, kIdEdDirections};
    const int index = g.Find(ids[i]);
    if (index < 0) return;
    g.DrawControl(index);
    g.ShowControl(index);
  }

  // The text area under a point, or -1.
  int AreaAt(int x, int y) {
    for (int i = 0; i < 3; ++i) {
      const TextArea& a = Area(i);
      if (Shown(i) && x >= a.left && x < a.right && y >= a.top && y < a.bottom) return i;
    }
    return -1;
  }

  // Both the old and the new area are repainted so the focus drawing moves.
  void SetFocus(int i) {
    const int old = focus_;
    focus_ = i;
    for (int k = 0; k < 3; ++k) Area(k).focus = k == focus_;
    RepaintArea(old);
    RepaintArea(focus_);
  }

  // Order matters: caret blink ticks return first; then any input restores the caret; then mouse
  // presses in areas, wheel, buttons, Tab, and finally keys for the focused area.
  void Dispatch(int id) {
    Gui& g = s_.gui;
    platform::InputState& in = g.Input();
    if (in.timer && in.lastTimer == kTimerCaretBlink) {
      caretOn_ = !caretOn_;
      RepaintArea(focus_);
      return;
    }
    // Any input shows the caret at once; the blink starts over.
    if (!caretOn_ && (in.keyDown || in.charKey || in.pressed)) {
      caretOn_ = true;
      g.window.SetTimer(kTimerCaretBlink, kCaretBlinkMs);
      RepaintArea(focus_);
    }
    if (in.pressed) {
      const int at = AreaAt(in.mouseX, in.mouseY);
      if (at >= 0) {
        if (at != focus_) SetFocus(at);
        // Left press on the scroll bar drags it, elsewhere it selects text; a right press drops
        // the pending press and opens the text menu.
        if (in.heldButton == 1 && InTextAreaBar(Area(at), in.mouseX, in.mouseY)) {
          TrackTextAreaBar(g, Area(at), kWhite);
        } else if (in.heldButton == 1) {
          TrackTextAreaMouse(g, Area(at), kWhite);
        } else if (in.heldButton == 2) {
          g.ForgetPress();
          const int choice = s_.dialogs.PopupList(in.mouseX, in.mouseY, 260, TextAreaMenuEntries());
          TextAreaMenuCommand(Area(at), choice, s_.dialogs);
          Paint();
        }
        return;
      }
    }
    if (in.wheelSteps) {
      const int at = AreaAt(in.mouseX, in.mouseY);
      // Only areas 1 and 2 scroll by wheel. With 50 lines, 20 shown and firstLine 5, steps of -3
      // give 8, clamped to 0..30.
      if (at > 0) {
        TextArea& a = Area(at);
        a.firstLine = std::clamp(a.firstLine - in.wheelSteps, 0, std::max(0, a.lineCount - a.rowsShown));
        RepaintArea(at);
      }
      return;
    }
    switch (id) {
      case kIdEdChapter: ChooseChapter(); return;
      case kIdEdLoadPhoto: LoadPhoto(); return;
      case kIdEdSavePhoto: SavePhoto(); return;
      case kIdEdCopyPhoto: CopyPhoto(); return;
      case kIdEdPastePhoto: PastePhoto(); return;
      // Only the record's photo bytes are cleared; nothing reaches the file unless the edit is
      // saved.
      case kIdEdDeletePhoto:
        rec_.photo.clear();
        Paint();
        return;
      // Spell checking may change the text, so the areas are laid out again before painting.
      case kIdEdSpell:
        RunSpellCheck(s_, areas_, info_);
        Layout();
        Paint();
        return;
      case kIdEdResize: Resize(); return;
      case kIdEdServes: Servings(); return;
      case kIdEdSave: Save(); return;
      case kIdEdCancel: result_ = 2; return;
      default: break;
    }
    // Tab collapses the selection and moves focus to the next shown area, wrapping around; in info
    // mode 0 goes to 2 and 2 goes back to 0.
    if (in.charKey == 9) {
      TextArea& a = Focused();
      a.selStart = a.selEnd = a.caret;
      int next = focus_;
      do next = (next + 1) % 3;
      while (!Shown(next));
      SetFocus(next);
      return;
    }
    // Repaints only when the focused area handled the key.
    if ((in.keyDown || in.charKey) && TextAreaKey(Focused(), in, s_.dialogs)) RepaintArea(focus_);
  }

  // names and keys are parallel vectors built from the chapter list. A choice outside their range,
  // such as a dismissed popup, keeps the current key. Layout runs afterwards to refresh the button
  // caption.
  void ChooseChapter() {
    Collection& db = s_.collection;
    std::vector<std::string> names;
    std::vector<int64_t> keys;
    for (uint32_t e : db.chapterList().entries) {
      names.emplace_back(db.Entry(e).title());
      keys.push_back(db.Entry(e).chapterKey());
    }
    const Control* b = s_.gui.ById(kIdEdChapter);
    // The popup opens under the chapter button, or at 100,100 with width 300 if the button is not
    // found.
    const int choice = s_.dialogs.PopupList(b ? b->x1 : 100, b ? b->y2 : 100, b ? b->x2 - b->x1 : 300, names);
    if (choice >= 0 && choice < int(keys.size())) rec_.setChapterKey(keys[size_t(choice)]);
    Layout();
    Paint();
  }

  // The browsed folder is remembered in the settings only when the chosen path is an existing
  // file.
  void LoadPhoto() {
    std::string folder = s_.ctx.settings.image_path, name;
    if (!s_.dialogs.BrowseFiles("Locate Photo", folder, name)) return Paint();
    const std::string path = folder + name;
    if (Exists(path) && !IsDirectory(path)) {
      s_.ctx.settings.image_path = folder;
      s_.gui.SaveSettings();
      int lines = 0;
      LoadImageFile(s_.ctx, s_.dialogs, path, rec_.photo, lines);
    }
    Paint();
  }

  // Refuses without a photo, asks before overwriting, and remembers the folder even when the write
  // fails.
  void SavePhoto() {
    if (!HasPhoto(rec_)) {
      s_.dialogs.Message(kNoPhotoAttached, "OK");
      return Paint();
    }
    std::string folder = s_.ctx.settings.image_path, name;
    if (!s_.dialogs.BrowseFiles("Save BMP Photo", folder, name)) return Paint();
    name = PhotoFileName(name, rec_.photo);
    const std::string path = folder + name;
    if (Exists(path) && s_.dialogs.Message(FileNameForDisplay(name) + " already exists!|Do you want to overwrite it?",
                                             "OK|Cancel") != 1)
      return Paint();
    if (!WriteFileAtomic(path, rec_.photo)) s_.dialogs.Message("Unable to write " + FileNameForDisplay(path), "OK");
    s_.ctx.settings.image_path = folder;
    s_.gui.SaveSettings();
    Paint();
  }

  // Clipboard targets are keyed by MIME type; an undecodable photo leaves the map empty, which
  // counts as failure.
  void CopyPhoto() {
    if (!HasPhoto(rec_)) {
      s_.dialogs.Message(kNoPhotoAttached, "OK");
      return Paint();
    }
    // The photo as a 16-bit BMP file, and as PNG for programs that take
    // only that.
    const PhotoBitmap bm = DecodePhoto(s_.ctx, rec_.photo);
    std::map<std::string, std::string> targets;
    if (!bm.empty()) {
      targets["image/bmp"] = BitmapToBmp(bm.image);
      std::string png;
      if (platform::EncodePng(bm.image, png)) targets["image/png"] = std::move(png);
    }
    const bool ok = !targets.empty() && s_.clipboardOffer.Offer(std::move(targets));
    if (!ok) s_.ctx.Log(bm.empty() ? "Copy Photo: the photo cannot be decoded" : "Copy Photo: no X clipboard");
    s_.dialogs.Message(ok ? "Photo copied to clipboard" : "Failed to copy photo to clipboard", "OK");
    Paint();
  }

  // A clipboard image is tried first. An image that cannot be decoded falls through to the
  // clipboard's file list, and an unreachable clipboard stops at once.
  void PastePhoto() {
    std::string image, type;
    const platform::ClipboardRead read = platform::ReadClipboardImage(image, type);
    if (read == platform::ClipboardRead::kUnreachable) {
      s_.dialogs.Message("Clipboard is not available", "OK");
      return Paint();
    }
    if (read == platform::ClipboardRead::kFound) {
      int w = 0, h = 0;
      if (ClipboardImageToPhoto(image, rec_.photo, w, h)) {
        s_.ctx.Log("Paste Photo: " + type + " " + std::to_string(w) + " x " + std::to_string(h));
        return Paint();
      }
      s_.ctx.Log("Paste Photo: the clipboard's " + type + " cannot be decoded");
    }
    std::vector<std::string> files;
    const std::string file = platform::ReadClipboardFiles(files) ? FirstPhotoFile(files) : std::string();
    if (file.empty() || !Exists(file)) {
      s_.dialogs.Message(kNoPhotoOnClipboard, "OK");
      return Paint();
    }
    int lines = 0;
    LoadImageFile(s_.ctx, s_.dialogs, file, rec_.photo, lines);
    Paint();
  }

  // Resizing works on copies of the servings and ingredients, and stores them only when
  // ResizeRecipe answers 1. The text is cut to capacity - 1 and the caret and scroll are reset to
  // the start.
  void Resize() {
    if (info_) {
      s_.dialogs.Message(kInfoNoResize, "OK");
      return Paint();
    }
    uint8_t servings = rec_.servings();
    std::string text = Area(1).text;
    if (ResizeRecipe(servings, text, s_.ctx.settings, s_.dialogs) == 1) {
      rec_.setServings(servings);
      TextArea& a = Area(1);
      a.text = text.substr(0, size_t(std::max(0, a.capacity - 1)));
      a.caret = a.selStart = a.selEnd = a.firstLine = 0;
      LayoutText(a);
    }
    Layout();
    Paint();
  }

  // Negative values are ignored and values above 255 are capped: "300" gives 255, and "4.7" is
  // truncated to 4 by the conversion.
  void Servings() {
    std::vector<FormField> fields(1);
    if (s_.dialogs.Form("Enter new serving size (0-255)|Ingredients will not be resized.|"
                        "(Set servings to zero to disable servings display)",
                        "", 1, "OK|Cancel", 5, fields) == 1 && !fields.empty()) {
      const double v = Val(fields[0].text);
      if (v >= 0) rec_.setServings(uint8_t(std::min(255.0, v)));
    }
    Layout();
    Paint();
  }

  // Refuses an empty trimmed title, or a chapter key that is reserved or has no name. Otherwise
  // the areas are stored into the record and result_ = 1 ends Run.
  void Save() {
    const std::string title(textops::TrimSpaces(Area(0).text));
    if (title.empty()) {
      s_.dialogs.Message("Please enter a title for this recipe!", "OK");
      return Paint();
    }
    const int64_t key = rec_.chapterKey();
    if (key <= kReservedKeyMax || s_.collection.ChapterNameByKey(key).empty()) {
      s_.dialogs.Message("Please select a chapter for this recipe!", "OK");
      return Paint();
    }
    StoreEditorAreas(areas_, rec_);
    result_ = 1;
  }

  Screens& s_;
  // A reference to the collection's current record, so every edit changes that record directly.
  CurrentRecord& rec_;
  EditorAreas areas_;
  int focus_ = 0;
  bool caretOn_ = true;  // the blinking caret's phase
  bool info_ = false;
  int result_ = 0;
};

// The record is saved only when the editor answers 1.
void RunEditFlow(Screens& s, uint32_t oldEntry, bool hit) {
  if (RunRecipeEditor(s) != 1) return;
  SaveCurrentRecord(s.collection, oldEntry, hit);
}

}  // namespace

// Counts from the selection's low end, or the caret when nothing is selected, to the caret after
// insertion; the result is never negative.
int AreaField::ReplaceSelection(std::string_view text) {
  const int from = std::clamp(a_.HasSelection() ? a_.SelLow() : a_.caret, 0, a_.length());
  InsertText(a_, text);
  return std::max(0, a_.caret - from);
}

void FillEditorAreas(const CurrentRecord& record, EditorAreas& areas) {
  SetupTitleArea(areas[0]);
  SetupTextArea(areas[1]);
  SetupTextArea(areas[2]);
  // Title text is cut to at most 79 characters.
  areas[0].text = record.title.substr(0, 79);
  areas[1].text = record.ingredients;
  areas[2].text = record.directions;
  // Until a window places them, lines are as wide as the buffer: only line
  // breaks start a line.
  for (TextArea& a : areas) {
    a.left = a.capacity;
    a.right = 0;
    LayoutText(a);
  }
}

// Info records get an empty ingredients text whatever area 1 holds.
void StoreEditorAreas(const EditorAreas& areas, CurrentRecord& record) {
  record.title = textops::TrimSpaces(areas[0].text);
  record.ingredients = record.kind() == kKindInfo ? std::string() : std::string(textops::TrimControl(areas[1].text));
  record.directions = textops::TrimControl(areas[2].text);
}

int RunRecipeEditor(Screens& screens) { return Editor(screens).Run(); }

void EditCurrentRecipe(Screens& s) {
  Collection& db = s.collection;
  ListModel& list = db.recipeList();
  if (list.entries.empty()) {
    s.dialogs.Message("Please select a recipe", "OK");
    return;
  }
  // Keeps the current index within the list before it is used to pick the entry.
  list.ClampCurrent();
  const uint32_t e = list.entries[size_t(list.current)];
  // The record is read from the entry's file offset, and the entry's hit flag is passed on for the
  // save.
  db.LoadCurrent(uint64_t(db.Entry(e).fileOffset()));
  RunEditFlow(s, e, db.Entry(e).flags() & kFlagHit);
  // The view reloads from the file: a cancelled edit leaves no trace.
  db.ClearCurrent();
}

// A new record starts with the given kind, zero servings (no servings display) and the current
// chapter. kNoEntry is passed as the old entry because no list entry exists yet.
void AddRecord(Screens& s, int kind) {
  Collection& db = s.collection;
  db.ClearCurrent();
  db.current().setKind(uint8_t(kind));
  db.current().setServings(0);
  db.current().setChapterKey(db.CurrentChapterKey());
  RunEditFlow(s, kNoEntry, false);
  // Clearing after the flow leaves no partly built record as current, whether or not it was saved.
  db.ClearCurrent();
}

}  // namespace pantrela::ui
