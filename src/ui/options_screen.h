// The Options screen ("Options" tab, screen 7): cloud and file backup and
// restore, the clean-up, and the preferences for new meals, ingredient
// measurements and the screen font.
#pragma once

#include <string>
#include <vector>

namespace pantrela::ui {

class Screens;

// Control ids of the Options screen.
enum OptionsIds : int {
  kIdOptCloudBackup = 180, kIdOptCloudRestore, kIdOptBackup, kIdOptRestore, kIdOptCleanup, kIdOptMealTime,
  kIdOptMeasurements, kIdOptScreenFont, kIdOptFontName, kIdOptFontSize,
};

class OptionsScreen {
 public:
  explicit OptionsScreen(Screens& screens) : s_(screens) {}
  // The screen procedure: until another screen is chosen or the program
  // quits.
  void Run();
  void Layout();
  void Paint();
  void Dispatch(int id);

  // The explanation texts that show the current preferences.
  std::string MealTimeText() const;
  std::string MeasurementsText() const;
  // "After backing up, you can view your recipes online at: " and the page.
  std::string OnlineText() const;

 private:
  // A preference changed: written at once, fonts rebuilt, laid out again.
  void PreferenceChanged(bool font);
  // After a restore replaced the collection: the lists from the start, the
  // meal calendar read again, the restored settings' fonts.
  void CollectionReplaced();
  void ChooseMealTime();
  void ChooseMeasurements();
  void ResetFont();
  void ChooseFontName();
  void ChooseFontSize();
  // PopupList just below a control, 1 px inside its left edge, 2 px narrower.
  int PopupUnder(int id, const std::vector<std::string>& entries);

  Screens& s_;
};

}  // namespace pantrela::ui
