/*
 * Tests the platform window and canvas under the GuiTest fixture: how queued SDL events turn into
 * the state gui.Input() reports, and how the window is sized and placed. Input cases cover the 50
 * ms button release timer, wheel steps, key codes, focus loss, posted and killed timers, quit,
 * window size limits and the busy mark. Drawing cases paint on gui.canvas and read pixels back
 * with PixelAt to check fonts, text placement, rectangles, clipping, bitmaps, snapshots, scaled
 * and blended pictures and the control painter. Input tests queue events with the harness helpers
 * and pump them with Pump, PumpTimeout or PumpUntil, checking the state after each message.
 */
#include "harness.h"

namespace pantrela::widgets::testing {
namespace {

using WindowInput = GuiTest;

TEST_F(WindowInput, ClickStaysHeldFor50MsAfterRelease) {
  PushMove(50, 60);
  PushButton(true, 50, 60);
  PushButton(false, 50, 60);
  // Timed from before the release is handled: the timer starts there, and a
  // loaded machine may take a while to get from the pump to the next line.
  Uint32 start = SDL_GetTicks();
  // Pump(false) returns once the queue is empty. The release has been handled by then, yet
  // heldButton must still report the left button.
  while (gui.window.Pump(false)) {
  }
  EXPECT_EQ(gui.Input().heldButton, 1);
  EXPECT_EQ(gui.Input().mouseX, 50);
  EXPECT_TRUE(gui.window.TimerRunning(platform::kTimerButtonRelease));
  while (gui.Input().heldButton && SDL_GetTicks() - start < 1000) gui.window.PumpTimeout(100);
  Uint32 took = SDL_GetTicks() - start;
  EXPECT_EQ(gui.Input().heldButton, 0);
  // At least 40 ms passed before heldButton cleared.
  EXPECT_GE(took, 40u);
  EXPECT_EQ(gui.Input().lastTimer, platform::kTimerButtonRelease);
  EXPECT_FALSE(gui.window.TimerRunning(platform::kTimerButtonRelease));  // it stops itself
}

TEST_F(WindowInput, WheelStepsAreLinesOrOneWithCtrl) {
  // Gives 0 when no message with wheel steps came within PumpUntil's 50 waits of 50 ms.
  auto wheel = [&] { return PumpUntil([&] { return gui.Input().wheelSteps != 0; }) ? gui.Input().wheelSteps : 0; };
  PushWheel(1);
  // One notch without Ctrl gives 3 steps.
  EXPECT_EQ(wheel(), 3);
  // The modifier state is set before the wheel event is handled, so the window sees Ctrl down and
  // counts one step per notch, keeping the sign.
  SDL_SetModState(KMOD_LCTRL);
  PushWheel(-1);
  EXPECT_EQ(wheel(), -1);
  SDL_SetModState(KMOD_NONE);
  PushMove(3, 3);
  PumpUntil([&] { return gui.Input().moved; });  // any other message resets the steps
  EXPECT_EQ(gui.Input().wheelSteps, 0);
}

// Ctrl+A gives character 1, keys with no character give 0, and Shift alone gives neither code. The
// UTF-8 text for the e key arrives as one character code.
TEST_F(WindowInput, KeysGiveCharacterAndVirtualCodes) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;
    int charKey;
    int vk;
  } cases[] = {
      {SDLK_RETURN, 0, nullptr, 13, platform::kVkReturn}, {SDLK_ESCAPE, 0, nullptr, 27, platform::kVkEscape},
      {SDLK_a, KMOD_LCTRL, nullptr, 1, 'A'},              {SDLK_F3, 0, nullptr, 0, platform::kVkF3},
      {SDLK_PAGEDOWN, 0, nullptr, 0, platform::kVkNext},  {SDLK_LSHIFT, KMOD_LSHIFT, nullptr, 0, 0},
      {SDLK_e, 0, "\xC3\xA9", 0xE9, 'E'},
  };
  for (const auto& c : cases) {
    PushKey(c.sym, c.mod, c.text);
    ASSERT_TRUE(PumpUntil([&] { return gui.Input().keyDown; }));
    EXPECT_EQ(gui.Input().virtualKey, c.vk) << c.sym;
    // The character comes in a separate text event after the key down, so it needs its own pump.
    if (c.text) PumpUntil([&] { return gui.Input().charKey != 0; });
    EXPECT_EQ(gui.Input().charKey, c.charKey) << c.sym;
    ASSERT_TRUE(PumpUntil([&] { return gui.Input().keyUp; }));  // key up clears both
    EXPECT_EQ(gui.Input().virtualKey, 0);
    EXPECT_EQ(gui.Input().charKey, 0);
  }
  SDL_SetModState(KMOD_NONE);
}

// The rarer messages: several characters in one text message (an input
// method), a right press straight after a left click, the middle button,
// and leaving the window with a key held.
TEST_F(WindowInput, RarerMessages) {
  // Takes every message until none comes for a moment.
  auto drain = [&](const std::function<void()>& each) {
    while (gui.window.PumpTimeout(30)) each();
  };
  // One text event holding three characters, as an input method sends them, must give three
  // character messages in order.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "a\xC3\xA9z", sizeof(text.text.text));
  SDL_PushEvent(&text);
  std::vector<int> chars;
  drain([&] {
    if (gui.Input().charKey) chars.push_back(gui.Input().charKey);
  });
  EXPECT_EQ(chars, (std::vector<int>{'a', 0xE9, 'z'}));

  // The release timer of the left click must not clear the right press.
  PushClick(40, 40);
  // The right press comes before the left click's release timer has fired.
  PushButton(true, 40, 40, SDL_BUTTON_RIGHT);
  drain([] {});
  SDL_Delay(100);  // past the release timer's 50 ms
  drain([] {});
  // Button 2 is the right button, which is still held after the left click's timer ran.
  EXPECT_EQ(gui.Input().heldButton, 2);
  PushButton(false, 40, 40, SDL_BUTTON_RIGHT);
  // Waits for the right button's own release timer to clear it.
  SettleRelease();
  EXPECT_EQ(gui.Input().heldButton, 0);

  // The middle button moves the pointer but presses nothing.
  PushButton(true, 70, 80, SDL_BUTTON_MIDDLE);
  // Waits for the middle press's pointer position to arrive before checking that nothing was
  // pressed.
  ASSERT_TRUE(PumpUntil([&] { return gui.Input().mouseX == 70; }));
  EXPECT_FALSE(gui.Input().pressed);
  EXPECT_EQ(gui.Input().heldButton, 0);

  // A key held while the focus goes never sends its key up.
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_q;
  // A key down with no key up leaves the key marked as held.
  SDL_PushEvent(&down);
  drain([] {});
  EXPECT_TRUE(gui.window.AnyKeyDown());
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // The event carries this window's ID so the window handles the focus loss as its own.
  lost.window.windowID = SDL_GetWindowID(gui.window.Handle());
  SDL_PushEvent(&lost);
  drain([] {});
  EXPECT_FALSE(gui.window.AnyKeyDown());
}

TEST_F(WindowInput, PostedTimerMessageWakesAndKilledTimersAreSilent) {
  // A posted timer message wakes the pump without any timer having been set.
  gui.window.PostTimerMessage(1234);
  ASSERT_TRUE(PumpUntil([&] { return gui.Input().timer; }));
  EXPECT_EQ(gui.Input().lastTimer, 1234);
  // Timer 55 must tick at least once before it is killed.
  gui.window.SetTimer(55, 10);
  ASSERT_TRUE(PumpUntil([&] { return gui.Input().timer && gui.Input().lastTimer == 55; }));
  gui.window.KillTimer(55);
  // Leaves time for ticks queued before the kill to reach the queue.
  SDL_Delay(40);
  // Messages of the killed timer still queued are dropped.
  EXPECT_FALSE(PumpUntil([&] { return gui.Input().timer && gui.Input().lastTimer == 55; }));
}

TEST_F(WindowInput, CloseSetsTheQuitFlagAndStopsThePump) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // Handling the quit sets the application's quit flag.
  gui.window.Pump(true);
  EXPECT_TRUE(ctx.Quitting());
  PushKey(SDLK_a);
  // After a quit, Pump(false) reports false even with a key queued.
  EXPECT_FALSE(gui.window.Pump(false));
}

TEST_F(WindowInput, WindowIsTitledAndLimitedInSize) {
  EXPECT_STREQ(SDL_GetWindowTitle(gui.window.Handle()), "Pantrela");
  int w = 0, h = 0;
  SDL_GetWindowMinimumSize(gui.window.Handle(), &w, &h);
  // The window cannot be made smaller than 790 by 550.
  EXPECT_EQ(w, 790);
  EXPECT_EQ(h, 550);
  EXPECT_EQ(gui.Width(), 1000);
  EXPECT_EQ(gui.Height(), 700);
  // Placed where the settings say.
  platform::WindowRect r = gui.window.OuterRect();
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 10);
  EXPECT_EQ(r.w, 1000);
  EXPECT_EQ(r.h, 700);
  // While busy a size change is refused: buffer and placement stay.
  ctx.SetBusy(true);
  EXPECT_TRUE(gui.window.Busy());
  SDL_SetWindowSize(gui.window.Handle(), 900, 600);
  // Several short pumps give the resize event time to arrive.
  for (int i = 0; i < 5; ++i) gui.window.PumpTimeout(20);
  EXPECT_EQ(gui.Width(), 1000);
  EXPECT_EQ(ctx.settings.window_wide, 1000);
  // While busy, the refused size change does not mark the window for redrawing.
  EXPECT_FALSE(gui.window.redraw);
  // When the mark ends, the size the window got meanwhile is laid out.
  ctx.SetBusy(false);
  EXPECT_FALSE(gui.window.Busy());
  EXPECT_EQ(gui.Width(), 900);
  EXPECT_EQ(gui.Height(), 600);
  EXPECT_TRUE(gui.window.redraw);
  EXPECT_EQ(ctx.settings.window_wide, 900);
}

TEST_F(WindowInput, TooSmallSettingsOpenAtTheMinimum) {
  AppContext small;
  small.settings.window_wide = 300;
  small.settings.window_high = 200;
  Gui g(small);
  ASSERT_TRUE(g.Open());
  // Settings of 300 by 200 fall below the minimum, so the window opens at 790 by 550.
  EXPECT_EQ(g.window.OuterRect().w, 790);
  EXPECT_EQ(g.window.OuterRect().h, 550);
  EXPECT_EQ(g.Width(), 790);
}

TEST_F(WindowInput, SizeChangeResizesTheBufferAndRecordsPlacement) {
  int laidOut = 0;
  gui.onLayout = [&](int, int) { ++laidOut; };
  SDL_SetWindowSize(gui.window.Handle(), 1100, 750);
  // Pumps in 20 ms steps so the resize reaches the layout callback.
  for (int i = 0; i < 10; ++i) gui.window.PumpTimeout(20);
  EXPECT_EQ(gui.Width(), 1100);
  EXPECT_EQ(gui.Height(), 750);
  // The layout callback ran at least once for the new size.
  EXPECT_GE(laidOut, 1);
  EXPECT_TRUE(gui.window.redraw);
  EXPECT_EQ(ctx.settings.window_wide, 1100);
  EXPECT_EQ(ctx.settings.window_state, 1);
}

using Drawing = GuiTest;

// An unknown face with size 0 falls back to Arial at the default sizes: screen height 20, large 28
// and bold at weight 700, field height 23.
TEST_F(Drawing, FontsFallBackAndMeasure) {
  Settings s;
  s.screen_font = "No Such Face At All";
  s.screen_font_size = 0;
  FontSet f;
  f.Rebuild(s);
  EXPECT_EQ(f[kFontScreen].face, "Arial");
  EXPECT_EQ(f[kFontScreen].height, 20);
  EXPECT_EQ(f[kFontScreenLarge].height, 28);
  EXPECT_EQ(f[kFontScreenLarge].weight, 700);
  EXPECT_EQ(f.fieldHeight, 23);
  s.screen_font_size = 30;
  f.Rebuild(s);
  EXPECT_EQ(f.fieldHeight, 35);  // 1.15 x 30 rounded
  // At size 30 the row height is 23.
  EXPECT_EQ(f.rowHeight, 23);

  platform::Canvas& cv = gui.canvas;
  // Measure mode only measures: an empty string gives width 0.
  cv.DrawText(10, 10, platform::kTextMeasure, 0, gui.fonts[kFontList], "");
  EXPECT_EQ(cv.LastTextWidth(), 0);
  cv.DrawText(10, 10, platform::kTextMeasure, 0, gui.fonts[kFontList], "Recipe");
  int w = cv.LastTextWidth();
  EXPECT_GT(w, 30);
  EXPECT_NEAR(cv.LastTextHeight(), 20, 3);
  // The message font is measured as at least as wide as the list font for the same word.
  EXPECT_GT(cv.TextWidth(gui.fonts[kFontMessage], "Recipe"), w - 1);  // bold is not narrower
}

TEST_F(Drawing, TextModesPlaceTheText) {
  platform::Canvas& cv = gui.canvas;
  auto inkSpan = [&](int y1, int y2) {
    // 10000 and -1 are "no ink" sentinels: a band with no black pixel keeps hi at -1.
    int lo = 10000, hi = -1;
    for (int x = 0; x < 600; ++x)
      for (int y = y1; y < y2; ++y)
        if (cv.PixelAt(x, y) == 0) { lo = std::min(lo, x); hi = std::max(hi, x); }
    return std::make_pair(lo, hi);
  };
  cv.FillRect(0, 0, 600, 200, kWhite);
  const FontDesc& f = gui.fonts[kFontList];
  cv.DrawText(300, 10, platform::kTextLeft, kBlack, f, "HHHH");
  cv.DrawText(300, 60, platform::kTextRight, kBlack, f, "HHHH");
  cv.DrawText(300, 110, platform::kTextCentre, kBlack, f, "HHHH");
  // Measure mode places no ink, so that band's span stays empty.
  cv.DrawText(300, 160, platform::kTextMeasure, kBlack, f, "HHHH");
  auto left = inkSpan(10, 40), right = inkSpan(60, 90), centre = inkSpan(110, 140), none = inkSpan(160, 190);
  // Left mode starts the ink at x 300, right mode ends it there, and centre mode centres it there,
  // each within 3 pixels.
  EXPECT_NEAR(left.first, 300, 3);
  EXPECT_NEAR(right.second, 300, 3);
  EXPECT_NEAR((centre.first + centre.second) / 2, 300, 3);
  EXPECT_EQ(none.second, -1);
}

TEST_F(Drawing, RectanglesClipBitmapsAndSnapshots) {
  platform::Canvas& cv = gui.canvas;
  cv.FillRect(0, 0, 400, 400, kWhite);
  // The frame colour is on the outer pixel ring and the fill colour inside it.
  cv.FramedFill(10, 10, 50, 50, Rgb(1, 2, 3), Rgb(200, 0, 0));
  EXPECT_EQ(cv.PixelAt(10, 10), int(Rgb(200, 0, 0)));
  EXPECT_EQ(cv.PixelAt(49, 49), int(Rgb(200, 0, 0)));
  EXPECT_EQ(cv.PixelAt(50, 50), int(kWhite));  // right and bottom edges excluded
  EXPECT_EQ(cv.PixelAt(11, 11), int(Rgb(1, 2, 3)));
  // A 3-pixel frame covers x 100 to 102, so 103 is inside and still white.
  cv.FrameRect(100, 100, 140, 140, kBlack, 3);
  EXPECT_EQ(cv.PixelAt(102, 120), int(kBlack));
  EXPECT_EQ(cv.PixelAt(103, 120), int(kWhite));

  cv.SetClip(200, 200, 210, 210);
  // The 190 to 230 fill is clipped to 200 to 210, so only the middle of that square is painted.
  cv.FillRect(190, 190, 230, 230, kNavy);
  cv.ClearClip();
  EXPECT_EQ(cv.PixelAt(205, 205), int(kNavy));
  EXPECT_EQ(cv.PixelAt(215, 205), int(kWhite));

  cv.FillRect(300, 300, 340, 340, Rgb(0, 255, 0));
  // Saves the canvas so PutSnapshot can later undo the bitmaps drawn here.
  cv.Snapshot();
  EXPECT_TRUE(cv.DrawBitmap("ARROW_UP", 300, 300, int(kWhite)));
  EXPECT_EQ(cv.PixelAt(300, 300), int(Rgb(0, 255, 0)));  // key colour left transparent
  EXPECT_EQ(cv.PixelAt(308, 8 + 300), int(kBlack));      // the arrow itself
  EXPECT_FALSE(cv.DrawBitmap("NO_SUCH_BITMAP", 0, 0));
  for (const char* name : {"CHECKED_BOX", "ARROW_DOWN", "ARROW_LEFT", "ARROW_RIGHT", "BIG_LEFT", "BIG_RIGHT",
                           "BIG_DOWN", "MEDIUM_X", "GINGERBREAD_48", "TITLE_LARGE"})
    EXPECT_TRUE(cv.DrawBitmap(name, 0, 0)) << name;
  // Restoring the region brings back the green square under the arrow.
  cv.PutSnapshot(300, 300, 340, 340);
  EXPECT_EQ(cv.PixelAt(308, 308), int(Rgb(0, 255, 0)));
}

TEST_F(Drawing, PicturesScaleAndBlend) {
  platform::Image img;
  img.width = 2;
  img.height = 2;
  // A 2 by 2 image of opaque red pixels, four bytes per pixel.
  img.rgba = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  platform::Picture p = platform::PictureFromImage(img);
  ASSERT_FALSE(p.empty());
  platform::Canvas& cv = gui.canvas;
  cv.FillRect(0, 0, 300, 300, kWhite);
  cv.DrawPictureScaled(p, 10, 10, 100, 50);
  // The picture is stretched over (10, 10) to (110, 60) and fills its middle; x 110 is already
  // outside it.
  EXPECT_EQ(cv.PixelAt(60, 35), int(Rgb(255, 0, 0)));
  EXPECT_EQ(cv.PixelAt(110, 35), int(kWhite));
  cv.BlendPicture(p, 200, 200, 20, 20, 0.5);
  int c = cv.PixelAt(210, 210);
  // Red blended at half strength over white: the low byte stays 255 and the next byte is near 128.
  EXPECT_EQ(c & 0xFF, 255);
  EXPECT_NEAR((c >> 8) & 0xFF, 128, 2);
}

TEST_F(Drawing, PainterDrawsGenericKinds) {
  int n = 0;
  gui.AddControl(n, {.id = 0, .kind = kKindBox, .x1 = 10, .y1 = 10, .x2 = 100, .y2 = 100});
  int cb = gui.AddControl(n, {.id = 9, .kind = kKindCheckBox, .x1 = 200, .y1 = 200, .x2 = 220, .y2 = 220});
  gui.AddControl(n, {.id = 0, .kind = kKindFilled, .x1 = 300, .y1 = 10, .x2 = 320, .y2 = 30,
                     .foreground = Rgb(9, 9, 9)});
  gui.AddControl(n, {.id = 10, .kind = kKindButton, .x1 = 400, .y1 = 10, .x2 = 440, .y2 = 40, .foreground = kBlack,
                     .background = kButtonFace, .caption = "ARROW_LEFT"});
  gui.AddControl(n, {.id = kIdEnd});
  // Marks the check box as checked so its box gets ink to count.
  gui.table[size_t(cb)].value = 1;
  int custom = 0;
  gui.SetKindPainter(250, [&](Gui&, int) { ++custom; });
  // Restarting at 4 puts the custom control where the first end marker was; custom being 1 at the
  // end shows it was drawn.
  gui.AddControl(n = 4, {.id = 11, .kind = 250, .x1 = 0, .y1 = 0, .x2 = 5, .y2 = 5});
  gui.AddControl(n, {.id = kIdEnd});
  gui.DrawAllControls();
  // The box fill is inside, and the box edge at x 10 is black.
  EXPECT_EQ(gui.canvas.PixelAt(50, 50), int(kBoxFill));
  EXPECT_EQ(gui.canvas.PixelAt(10, 50), int(kBlack));
  EXPECT_EQ(gui.canvas.PixelAt(310, 20), int(Rgb(9, 9, 9)));
  EXPECT_EQ(gui.canvas.PixelAt(401, 12), int(kButtonFace));
  int checkInk = 0;
  for (int x = 201; x < 219; ++x)
    for (int y = 201; y < 219; ++y) checkInk += gui.canvas.PixelAt(x, y) != int(kWhite);
  EXPECT_GT(checkInk, 10);
  EXPECT_EQ(custom, 1);
}

// Windows-1252 bytes become UTF-8 and back. A character with no Windows-1252 byte, or a cut-off
// UTF-8 sequence, becomes "?".
TEST_F(Drawing, Windows1252BecomesUtf8AndBack) {
  EXPECT_EQ(platform::Utf8FromAnsi("\x80 \xE9\x93"), "\xE2\x82\xAC \xC3\xA9\xE2\x80\x9C");
  EXPECT_EQ(platform::AnsiFromUtf8("\xE2\x82\xAC \xC3\xA9\xE2\x80\x9C"), "\x80 \xE9\x93");
  EXPECT_EQ(platform::AnsiFromUtf8("\xE4\xB8\xAD"), "?");
  EXPECT_EQ(platform::AnsiFromUtf8("\xC3"), "?");
}

}  // namespace
}  // namespace pantrela::widgets::testing
