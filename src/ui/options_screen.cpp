/*
 * Builds and runs the Options screen. Layout places the tab bar, three headed groups of buttons
 * with an explanation beside each, and the screen-font row with its face and size boxes. Dispatch
 * sends each button id to a backup, restore, clean-up or preference chooser. Each preference
 * chooser writes into the shared settings and then calls PreferenceChanged, which saves them and
 * redraws. A restore that succeeds goes through CollectionReplaced, so the chapter, recipe list,
 * index scrolls and calendar all start over from the restored data.
 */
#include "ui/options_screen.h"

#include <algorithm>

#include "backup/cloud.h"
#include "backup/local_backup.h"
#include "calendar/events.h"
#include "ingredients/measures.h"
#include "platform/fonts.h"
#include "ui/screens.h"

namespace pantrela::ui {

using namespace widgets;

namespace {

// Used by ResetFont, and the size is also shown whenever the stored screen font size is zero or
// negative.
constexpr const char* kDefaultFont = "Arial";
constexpr int kDefaultFontSize = 20;
constexpr int kButtonWidth = 180;
constexpr int kButtonHeight = 32;
// Vertical step from one button row to the next: a 32 px button plus an 8 px gap.
constexpr int kRowStep = 40;

}  // namespace

std::string OptionsScreen::MealTimeText() const {
  return " - Default time for new meals: " + MealTimeName(s_.ctx.settings.meal_time);
}

std::string OptionsScreen::MeasurementsText() const {
  return " - Format to use for ingredient measurements: " + IngredientFormatLabel(s_.ctx.settings.ingredient_format);
}

std::string OptionsScreen::OnlineText() const {
  return "After backing up, you can view your recipes online at: " + s_.vendor.recipesLogin;
}

// Controls are appended at index n in order and closed by kIdEnd; y is the running top of the next
// row, and the helper lambdas advance it.
void OptionsScreen::Layout() {
  Gui& g = s_.gui;
  const int W = g.Width(), H = g.Height();
  int n = 0;
  g.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x2 = W, .y2 = H, .background = kPage});
  s_.AddTabBar(n);
  const int left = 40, textX = left + kButtonWidth + 12;
  int y = kTabBarHeight + 18;
  // A heading takes 38 px of y, so the first button row sits just below it.
  auto heading = [&](const char* text) {
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left - 10, .y1 = y, .x2 = W - 10, .y2 = y + 30,
                     .foreground = kNavy, .font = kFontHeading24, .caption = text});
    y += 38;
  };
  // Explanation text leaves y unchanged; it is inset 5 px so it lines up vertically inside a
  // button row at the same y.
  auto text = [&](int x, const std::string& caption) {
    g.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x, .y1 = y + 5, .x2 = W - 10,
                     .y2 = y + kButtonHeight - 3, .foreground = kBlack, .font = kFontScreen, .caption = caption});
  };
  // Each row advances y by kRowStep; an empty explanation adds only the button.
  auto row = [&](int id, const char* caption, int accelerator, const std::string& explanation) {
    g.AddControl(n, {.id = id, .kind = kKindButton, .x1 = left, .y1 = y, .x2 = left + kButtonWidth,
                     .y2 = y + kButtonHeight, .background = kButtonFace, .font = kFontButton,
                     .accelerator = accelerator, .caption = caption});
    if (!explanation.empty()) text(textX, explanation);
    y += kRowStep;
  };

  heading("Cloud Backup:");
  row(kIdOptCloudBackup, "Cloud Backup", 0, " - Upload your recipes to the cloud.");
  row(kIdOptCloudRestore, "Cloud Restore", 0, " - Restore recipes you previously uploaded to the cloud.");
  // The online text uses the left column of the current y, so the extra step below skips that line
  // plus a 6 px gap before the next heading.
  text(left, OnlineText());
  y += kRowStep + 6;

  heading("File Backup:");
  row(kIdOptBackup, "Backup", 1,
      std::string(" - Save your recipes to another drive or folder, or to run ") + kProgramName + " from a flash drive.");
  row(kIdOptRestore, "Restore", 1, " - Restore your recipes from an earlier backup, or from an older version.");
  y += 6;

  heading("Miscellaneous:");
  row(kIdOptCleanup, "Cleanup", 1, " - Repair database errors, remove deleted recipes, and rebuild the index.");
  row(kIdOptMealTime, "Default Meal>", 1, MealTimeText());
  row(kIdOptMeasurements, "Measurements", 1, MeasurementsText());

  // "Screen Font": " - ", a box with the face and a box with the size.
  const int fontY = y;
  row(kIdOptScreenFont, "Screen Font", 1, "");
  y = fontY;
  text(textX, " - ");
  const FontDesc& screen = g.fonts[kFontScreen];
  // The face box starts 4 px after the measured width of " - " in the screen font.
  const int nameX = textX + g.canvas.TextWidth(screen, " - ") + 4;
  const std::string face = s_.ctx.settings.screen_font;
  // The face box is at least 220 px wide and otherwise grows with the name: a 250 px name gives a
  // 274 px box.
  const int nameW = std::max(220, g.canvas.TextWidth(screen, face) + 24);
  g.AddControl(n, {.id = kIdOptFontName, .kind = kKindButton, .x1 = nameX, .y1 = y, .x2 = nameX + nameW,
                   .y2 = y + kButtonHeight, .background = kWhite, .font = kFontScreen, .caption = face});
  const int sizeLabelX = nameX + nameW + 16;
  text(sizeLabelX, "Size:");
  const int sizeX = sizeLabelX + g.canvas.TextWidth(screen, "Size:") + 8;
  const int size = s_.ctx.settings.screen_font_size > 0 ? s_.ctx.settings.screen_font_size : kDefaultFontSize;
  g.AddControl(n, {.id = kIdOptFontSize, .kind = kKindButton, .x1 = sizeX, .y1 = y, .x2 = sizeX + 60,
                   .y2 = y + kButtonHeight, .background = kWhite, .font = kFontScreen, .caption = std::to_string(size)});
  g.AddControl(n, {.id = kIdEnd});
}

void OptionsScreen::Paint() {
  s_.gui.DrawAllControls();
  s_.gui.ShowAll();
}

// Returns -1 without a popup when the control is not in the table; otherwise it returns whatever
// index the popup list returns.
int OptionsScreen::PopupUnder(int id, const std::vector<std::string>& entries) {
  const Control* c = s_.gui.ById(id);
  if (!c) return -1;
  const int x = c->x1 + 1, y = c->y2, w = c->x2 - c->x1 - 2;
  return s_.dialogs.PopupList(x, y, w, entries);
}

// Every change saves all settings at once; fonts are rebuilt only when the font itself changed,
// and a redraw lays the screen out again with the new texts.
void OptionsScreen::PreferenceChanged(bool font) {
  SaveSettings(s_.ctx);
  if (font) s_.gui.fonts.Rebuild(s_.ctx.settings);
  s_.gui.window.redraw = true;
}

// The chapter is set to all before the recipe list is rebuilt, so the list covers the whole
// restored collection; both index views are scrolled back to the top.
void OptionsScreen::CollectionReplaced() {
  Collection& db = s_.collection;
  db.ChooseChapter(kChapterAll);
  db.BuildRecipeList();
  db.recipeList().current = 0;
  s_.index.View(false).scroll = 0;
  s_.index.View(true).scroll = 0;
  s_.calendar.ReloadEvents();
  s_.gui.fonts.Rebuild(s_.ctx.settings);
  s_.gui.window.redraw = true;
}

void OptionsScreen::ChooseMealTime() {
  std::vector<std::string> names;
  // The popup shows names, but the setting stores the chosen entry's code, not its index.
  for (const MealTimeInfo& m : kMealTimes) names.emplace_back(m.name);
  const int chosen = PopupUnder(kIdOptMealTime, names);
  // This also covers a cancelled popup, which returns a negative index.
  if (chosen < 0 || chosen >= kMealTimeCount) return;
  s_.ctx.settings.meal_time = kMealTimes[size_t(chosen)].code;
  PreferenceChanged(false);
}

void OptionsScreen::ChooseMeasurements() {
  std::vector<std::string> labels(kIngredientFormatLabels.begin(), kIngredientFormatLabels.end());
  // A stored format out of range is shown as the nearest end of the list; the value of selected is
  // read back after the dialog returns 1.
  int selected = std::clamp(s_.ctx.settings.ingredient_format, 0, int(labels.size()) - 1);
  if (s_.dialogs.ChooseFromList("Select Format of Ingredient Measurements", labels, "OK|Cancel", selected) != 1)
    return;
  if (selected < 0 || selected >= int(labels.size())) return;
  s_.ctx.settings.ingredient_format = selected;
  PreferenceChanged(false);
}

// The Screen Font button does not open a chooser; it only offers to restore the default face and
// size after an OK.
void OptionsScreen::ResetFont() {
  if (s_.dialogs.Message(std::string("Do you want to return to the default font?|") + kDefaultFont + " - " +
                             std::to_string(kDefaultFontSize),
                         "OK|Cancel", 1) != 1)
    return;
  s_.ctx.settings.screen_font = kDefaultFont;
  s_.ctx.settings.screen_font_size = kDefaultFontSize;
  PreferenceChanged(true);
}

void OptionsScreen::ChooseFontName() {
  const std::vector<std::string> families = platform::InstalledFontFamilies();
  // With no installed families there is nothing to choose from, so nothing happens.
  if (families.empty()) return;
  const int chosen = PopupUnder(kIdOptFontName, families);
  if (chosen < 0 || chosen >= int(families.size())) return;
  s_.ctx.settings.screen_font = families[size_t(chosen)];
  PreferenceChanged(true);
}

void OptionsScreen::ChooseFontSize() {
  std::vector<std::string> sizes;
  // Offers 11 sizes, from 16 to 36 in steps of 2.
  for (int size = 16; size <= 36; size += 2) sizes.push_back(std::to_string(size));
  const int chosen = PopupUnder(kIdOptFontSize, sizes);
  if (chosen < 0 || chosen >= int(sizes.size())) return;
  // The index maps back to a size directly: index 3 gives 16 + 6 = 22.
  s_.ctx.settings.screen_font_size = 16 + 2 * chosen;
  PreferenceChanged(true);
}

// Each handled id falls through to the redraw at the end; unknown ids return without one.
void OptionsScreen::Dispatch(int id) {
  AppContext& ctx = s_.ctx;
  Collection& db = s_.collection;
  switch (id) {
    case kIdOptCloudBackup:
      CloudBackup(db, VendorHostFromEnvironment());
      break;
    case kIdOptCloudRestore:
      if (!ConfirmCloudRestore(s_.dialogs)) break;
      if (CloudRestore(db, VendorHostFromEnvironment()) == CloudOutcome::Done) CollectionReplaced();
      break;
    case kIdOptBackup:
      BackupToFolder(db);
      break;
    case kIdOptRestore:
      if (RestoreFromFolder(db)) CollectionReplaced();
      break;
    case kIdOptCleanup:
      // The clean-up is skipped while another busy operation runs.
      if (ctx.Busy()) break;
      {
        bool ok;
        {
          // The busy scope closes before the completion message, so the message is shown after the
          // busy state ends.
          BusyScope busy(ctx);
          ok = db.CleanUp();
        }
        if (ok) s_.dialogs.Message("Cleanup Completed", "OK", 1);
      }
      break;
    case kIdOptMealTime: ChooseMealTime(); break;
    case kIdOptMeasurements: ChooseMeasurements(); break;
    case kIdOptScreenFont: ResetFont(); break;
    case kIdOptFontName: ChooseFontName(); break;
    case kIdOptFontSize: ChooseFontSize(); break;
    default:
      return;
  }
  s_.gui.window.redraw = true;
}

// The screen timer lives only as long as the shared screen loop, which returns when another screen
// is chosen or the program quits.
void OptionsScreen::Run() {
  const int me = s_.ctx.screen;
  Gui& g = s_.gui;
  g.window.redraw = true;
  const int timer = s_.StartScreenTimer();
  s_.RunScreenLoop(me, *this);
  g.window.KillTimer(timer);
}

}  // namespace pantrela::ui
