/*
 * Drives the widget event loop with scripted input. Each test fills the control table with
 * AddControl, closes it with a kIdEnd entry and draws it. It then queues closures in `steps` that
 * push mouse and key events, and calls gui.WaitEvent(true) until a control id comes back. Between
 * steps and after the waits, the test reads state from the fixture's gui, ctx and dialogs, and
 * `ranOut` tells whether the waits outlasted the script. Besides choosing by click, accelerator
 * and tab, it checks hover, held-button repeats, window recentring with saved settings, and saving
 * and restoring the table.
 */
#include "harness.h"

#include "foundation/settings.h"

namespace pantrela::widgets::testing {
namespace {

using EventWait = GuiTest;

// Three buttons side by side plus the end mark.
void ThreeButtons(Gui& gui) {
  // Each AddControl call fills the slot at n and moves on, so starting at 0 writes the table from
  // its top; the kIdEnd entry marks where the table stops.
  int n = 0;
  gui.AddControl(n, {.id = 101, .kind = kKindButton, .x1 = 100, .y1 = 100, .x2 = 200, .y2 = 130, .foreground = kBlack,
                     .background = kButtonFace, .font = kFontButton, .accelerator = 1, .caption = "Find"});
  gui.AddControl(n, {.id = 102, .kind = kKindButton, .x1 = 220, .y1 = 100, .x2 = 320, .y2 = 130, .foreground = kBlack,
                     .background = kButtonFace, .font = kFontButton, .accelerator = 1, .caption = "Fold"});
  // Accelerator 1 makes the first letter the key, so f reaches Find; 102 makes it the second
  // letter, so Export answers to x and not to e.
  gui.AddControl(n, {.id = 103, .kind = kKindButton, .x1 = 340, .y1 = 100, .x2 = 440, .y2 = 130, .foreground = kBlack,
                     .background = kButtonFace, .font = kFontButton, .accelerator = 102, .caption = "Export"});
  gui.AddControl(n, {.id = kIdEnd});
  gui.DrawAllControls();
}

// Runs blocking waits until one returns a control id or the script is done.
int WaitChosen(Gui& gui, bool& ranOut, int limit = 50) {
  // The limit bounds the number of waits, so a script that never chooses ends with 0 instead of
  // hanging.
  for (int i = 0; i < limit && !gui.ctx.Quitting(); ++i) {
    // A wait returns 0 for events that choose nothing, such as a hover, a press or a timer tick.
    int id = gui.WaitEvent(true);
    if (id) return id;
  }
  return 0;
}

TEST_F(EventWait, ClickChoosesOnlyWhenPressAndReleaseShareTheControl) {
  ThreeButtons(gui);
  steps.push_back([&] { PushClick(150, 115); });
  EXPECT_EQ(WaitChosen(gui, ranOut), 101);
  EXPECT_EQ(C(101).state, kStateNormal);
  SettleRelease();

  // Pressed on 101, released on 102: nothing.
  steps.push_back([&] {
    // Pressing on 101 marks it kStateLeft and records it in pressedId; the release then lands over
    // 102.
    PushMove(150, 115);
    PushButton(true, 150, 115);
  });
  steps.push_back([&] {
    EXPECT_EQ(C(101).state, kStateLeft);
    EXPECT_EQ(gui.pressedId, 101);
    PushMove(260, 115);
    PushButton(false, 260, 115);
  });
  int chosen = 0;
  // The OR of eight results stays 0 only if no wait returned an id; ranOut then shows the script
  // was used up.
  for (int i = 0; i < 8; ++i) chosen |= gui.WaitEvent(true);
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(ranOut);
}

TEST_F(EventWait, RightClickChoosesWithStateTwo) {
  ThreeButtons(gui);
  int stateSeen = -1;
  // Same press and release as a left click, but with the right button, so the state seen while
  // held is kStateRight.
  steps.push_back([&] { PushMove(260, 110); PushButton(true, 260, 110, SDL_BUTTON_RIGHT); });
  steps.push_back([&] { stateSeen = C(102).state; PushButton(false, 260, 110, SDL_BUTTON_RIGHT); });
  EXPECT_EQ(WaitChosen(gui, ranOut), 102);
  EXPECT_EQ(stateSeen, kStateRight);
  EXPECT_EQ(gui.Input().heldButton, 2);  // still seen as held right after
}

TEST_F(EventWait, HoverHighlightsAndLeavingRestores) {
  ThreeButtons(gui);
  // Captured at a point inside button 101 (100..200, 100..130) before any hover, to compare the
  // highlight against.
  int face = gui.canvas.PixelAt(105, 105);
  steps.push_back([&] { PushMove(150, 115); });
  gui.WaitEvent(true);
  EXPECT_EQ(C(101).state, kStateHover);
  EXPECT_NE(gui.canvas.PixelAt(105, 105), face);
  // (600, 400) lies outside all three buttons, so leaving clears the state, the drawing and
  // overId.
  steps.push_back([&] { PushMove(600, 400); });
  gui.WaitEvent(true);
  EXPECT_EQ(C(101).state, kStateNormal);
  EXPECT_EQ(gui.canvas.PixelAt(105, 105), face);
  EXPECT_EQ(gui.overId, 0);
}

TEST_F(EventWait, AcceleratorsInTableOrderAndTabsMuteUnderPopup) {
  ThreeButtons(gui);
  steps.push_back([&] { PushKey(SDLK_f, KMOD_NONE, "f"); });  // "Find" and "Fold": the first
  EXPECT_EQ(WaitChosen(gui, ranOut), 101);
  steps.push_back([&] { PushKey(SDLK_x, KMOD_LSHIFT, "X"); });  // 103: accelerator 100 + 2 ("x")
  EXPECT_EQ(WaitChosen(gui, ranOut), 103);

  // Overwrites slot 0 with a single tab, id 5, whose accelerator is g, and ends the table after
  // it.
  int n = 0;
  gui.AddControl(n, {.id = 5, .kind = kKindTab, .x1 = 10, .y1 = 5, .x2 = 100, .y2 = 43, .foreground = kWhite,
                     .background = kButtonFace, .font = kFontTab, .accelerator = 1, .caption = "Grocery"});
  gui.AddControl(n, {.id = kIdEnd});
  // While a popup is up, the tab's accelerator is ignored: three waits all return 0 and the screen
  // stays 3.
  ctx.screen = 3;
  ctx.popupUp = true;
  steps.push_back([&] { PushKey(SDLK_g, KMOD_NONE, "g"); });
  EXPECT_EQ(gui.WaitEvent(true) | gui.WaitEvent(true) | gui.WaitEvent(true), 0);
  EXPECT_EQ(ctx.screen, 3);
  ctx.popupUp = false;
  steps.push_back([&] { PushKey(SDLK_g, KMOD_NONE, "g"); });
  EXPECT_EQ(WaitChosen(gui, ranOut), 5);
  EXPECT_EQ(ctx.screen, 5);  // tab ids switch screens

  // Busy still lets g return the tab id, but the screen is not switched.
  ctx.SetBusy(true);  // but not while busy
  ctx.screen = 3;
  steps.push_back([&] { PushKey(SDLK_g, KMOD_NONE, "g"); });
  EXPECT_EQ(WaitChosen(gui, ranOut), 5);
  EXPECT_EQ(ctx.screen, 3);
}

// A letter typed in either case reaches the accelerator and the drop list's
// type-ahead alike, for every Windows-1252 case pair: the ASCII letters, the
// accented letters and the four pairs below 160 (S and Z caron, OE, Y
// diaeresis), which neither knew before.
TEST_F(EventWait, AcceleratorsAndTypeAheadFoldEveryLetterAlike) {
  struct Case {
    const char* typed;  // UTF-8, as the keyboard sends it
    char first;         // the caption's or entry's first byte (Windows-1252)
  };
  const Case cases[] = {
      {"e", 'E'},           {"E", 'e'},           {"\xC3\xA9", '\xC9'}, {"\xC3\x89", '\xE9'}, {"\xC5\xA1", '\x8A'},
      {"\xC5\xA0", '\x9A'}, {"\xC5\x93", '\x8C'}, {"\xC5\xBD", '\x9E'}, {"\xC3\xBF", '\x9F'}, {"\xC5\xB8", '\xFF'},
  };
  // For each case, a button whose caption starts with the case's byte is typed at in the opposite
  // case, and a drop list holding the same word is searched the same way.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string word = std::string(1, c.first) + "clair";
    int n = 0;
    gui.AddControl(n, {.id = 101, .kind = kKindButton, .x1 = 100, .y1 = 100, .x2 = 200, .y2 = 130,
                       .foreground = kBlack, .background = kButtonFace, .font = kFontButton, .accelerator = 1,
                       .caption = word});
    gui.AddControl(n, {.id = kIdEnd});
    gui.DrawAllControls();
    // SDLK_UNKNOWN leaves only the text to match, and the move to (5, 600) keeps the pointer off
    // the button and the list rows.
    steps.push_back([&] { PushMove(5, 600); PushKey(SDLK_UNKNOWN, KMOD_NONE, c.typed); });
    EXPECT_EQ(WaitChosen(gui, ranOut), 101);
    steps.push_back([&] { PushMove(5, 600); PushKey(SDLK_UNKNOWN, KMOD_NONE, c.typed); PushKey(SDLK_RETURN); });
    // Type-ahead selects index 1, the only entry starting with that letter, and Enter returns it.
    EXPECT_EQ(dialogs.PopupList(100, 100, 200, {"Apple", word, "Zest"}), 1);
  }
  EXPECT_FALSE(ranOut);
}

TEST_F(EventWait, ControlsBeyondThe99thAreDrawnButNeverChosen) {
  int n = 0;
  // 99 fills take slots 0 to 98, so button 777 sits at index 99, the hundredth entry.
  for (int i = 0; i < 99; ++i) gui.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = 1,
                                                  .y2 = 1});
  gui.AddControl(n, {.id = 777, .kind = kKindButton, .x1 = 100, .y1 = 100, .x2 = 200, .y2 = 130, .foreground = kBlack,
                     .background = Rgb(0, 200, 0), .font = kFontButton, .accelerator = 1, .caption = "Zoom"});
  gui.AddControl(n, {.id = kIdEnd});
  gui.DrawAllControls();
  EXPECT_EQ(gui.canvas.PixelAt(105, 105), int(Rgb(0, 200, 0)));
  // Neither its accelerator nor a click on its centre chooses it, and overIndex stays -1, so it is
  // not even hovered.
  steps.push_back([&] { PushKey(SDLK_z, KMOD_NONE, "z"); PushClick(150, 115); });
  int chosen = 0;
  for (int i = 0; i < 6; ++i) chosen |= gui.WaitEvent(true);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(gui.overIndex, -1);
}

TEST_F(EventWait, HeldControlRepeatsOnTimer400) {
  ThreeButtons(gui);
  steps.push_back([&] { PushMove(150, 115); PushButton(true, 150, 115); });
  int repeats = 0;
  // Counts the waits that end on the repeat timer while 101 is still pressed; 40 waits bound the
  // loop.
  for (int i = 0; i < 40 && repeats < 3; ++i) {
    gui.WaitEvent(true);
    if (gui.Input().timer && gui.Input().lastTimer == platform::kTimerRepeat && gui.pressedId == 101) ++repeats;
  }
  EXPECT_EQ(repeats, 3);
  steps.push_back([&] { PushButton(false, 150, 115); });
  EXPECT_EQ(WaitChosen(gui, ranOut), 101);
  SettleRelease();
  gui.WaitEvent(true);  // the next message stops the repeat
  EXPECT_FALSE(gui.window.TimerRunning(platform::kTimerRepeat));
}

TEST_F(EventWait, RedrawRequestReturnsAtOnce) {
  // With the flag set, the wait returns without a queued event; it is cleared afterwards.
  gui.window.redraw = true;
  EXPECT_EQ(gui.WaitEvent(true), 0);  // no message needed
  gui.window.redraw = false;
}

TEST_F(EventWait, RecentredRectangle) {
  struct Case {
    platform::WindowRect in;
    WorkArea work;
    platform::WindowRect out;
  } cases[] = {
      {{5, 5, 400, 300}, {0, 0, 1920, 1080}, {565, 265, 790, 550}},
      {{-50, -20, 1000, 700}, {0, 0, 1920, 1080}, {460, 190, 1000, 700}},
      {{0, 0, 2000, 1200}, {0, 0, 1920, 1080}, {0, 0, 2000, 1200}},   // larger than the work area: at 0,0
      {{0, 0, 800, 600}, {100, 50, 1100, 750}, {200, 100, 800, 600}},
      {{0, 0, 800, 600}, {0, 0, 1000, 560}, {100, 0, 800, 600}},     // top limited to bottom - 550, then 0
  };
  // The size is raised to at least 790 by 550 and centred in the work area, given as left, top,
  // right, bottom. Case 1: 400x300 becomes 790x550, x = (1920 - 790) / 2 = 565, y = (1080 - 550) /
  // 2 = 265. Case 4: x = 100 + (1000 - 800) / 2 = 200, y = 50 + (700 - 600) / 2 = 100.
  for (const auto& c : cases) {
    platform::WindowRect r = platform::RecentredRect(c.in, c.work);
    EXPECT_EQ(r.x, c.out.x);
    EXPECT_EQ(r.y, c.out.y);
    EXPECT_EQ(r.w, c.out.w);
    EXPECT_EQ(r.h, c.out.h);
  }
}

TEST_F(EventWait, RightClickOnTopBarRecentresAndSavesSettings) {
  int n = 0;
  gui.AddControl(n, {.id = kIdTopBar, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = gui.Width(), .y2 = 44,
                     .background = kTopBarColour});
  gui.AddControl(n, {.id = kIdEnd});
  // Starts the window away from the centre so that the recentring has to move it.
  gui.window.MoveTo(3, 4);
  steps.push_back([&] { PushClick(300, 20, SDL_BUTTON_RIGHT); });
  EXPECT_EQ(WaitChosen(gui, ranOut), kIdTopBar);
  WorkArea work = gui.window.DisplayWorkArea();
  // The expected place is the 1000 by 700 window recentred in the display's work area, the size
  // also stored in window_wide.
  platform::WindowRect want = platform::RecentredRect(platform::WindowRect{0, 0, 1000, 700}, work);
  platform::WindowRect now = gui.window.OuterRect();
  EXPECT_EQ(now.x, want.x);
  EXPECT_EQ(now.y, want.y);
  EXPECT_EQ(ctx.settings.window_x, want.x);
  EXPECT_EQ(ctx.settings.window_wide, 1000);
  EXPECT_TRUE(gui.window.redraw);
  Settings back;
  // Reads the saved file back with a 4000 by 4000 work area, to show the position reached the file
  // and not only ctx.settings.
  ReadSettings(back, ctx.files.settings, WorkArea{0, 0, 4000, 4000});
  EXPECT_EQ(back.window_x, want.x);
  EXPECT_EQ(back.window_y, want.y);
}

TEST_F(EventWait, SaveAndRestoreControls) {
  ThreeButtons(gui);
  // Keeps a copy of the three buttons. The id 9 table replaces them until RestoreControls puts
  // them back at their old indexes, and id 9 is gone afterwards.
  gui.SaveControls();
  int n = 0;
  gui.AddControl(n, {.id = 9, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = 5, .y2 = 5});
  gui.AddControl(n, {.id = kIdEnd});
  EXPECT_EQ(gui.Find(101), -1);
  gui.RestoreControls();
  EXPECT_EQ(gui.Find(103), 2);
  EXPECT_EQ(gui.Find(9), -1);
}

}  // namespace
}  // namespace pantrela::widgets::testing
