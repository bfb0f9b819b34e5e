/*
 * Tests the text area widget at two levels. Layout and editing functions are called directly on a
 * bare TextArea. The TextAreaInput fixture sends SDL events through the headless window, so keys,
 * clipboard, mouse drags and scroll bar clicks reach the same area. Each table-driven test builds
 * a fresh area per case and runs LayoutText before any edit, because line starts, line counts and
 * limits come from that layout. Limit warnings go to a ScriptedDialogs recorder, so the tests
 * check which messages were shown as well as the resulting text, caret and selection.
 */
#include "widgets/text_area.h"

#include "harness.h"
#include "platform/clipboard.h"
#include "support/scripted_dialogs.h"

namespace pantrela::widgets::testing {
namespace {

// Raw bytes of every display line.
std::vector<std::string> RawLines(const TextArea& a) {
  // Display line n runs from LineStart(n) to LineStart(n + 1), so LineStart must also answer for n
  // == lineCount. The CR that ends a line stays in that line's bytes, as the "ab\r" case expects.
  std::vector<std::string> out;
  for (int n = 0; n < a.lineCount; ++n) out.push_back(a.text.substr(size_t(a.LineStart(n)), size_t(a.LineStart(n + 1) - a.LineStart(n))));
  return out;
}

// The case width goes into a.left with no pixel widths set. Expected breaks: after the last space
// that fits; a long word cut at 9, then 10 characters (25 a's give 9, 10, 6); after each CR; empty
// text still gives one empty line.
TEST(TextAreaLayout, CharacterModeBreaksAsTheExportersDo) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> raw;
  } cases[] = {
      {"aaaa bbbb cccc", 10, {"aaaa bbbb ", "cccc"}},
      {std::string(25, 'a'), 10, {std::string(9, 'a'), std::string(10, 'a'), std::string(6, 'a')}},
      {"ab\r\rcd", 10, {"ab\r", "\r", "cd"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) {
    TextArea a;
    a.left = c.width;
    a.text = c.text;
    LayoutText(a);
    EXPECT_EQ(RawLines(a), c.raw) << c.text;
  }
}

TEST(TextAreaLayout, PixelModeBreaksBeforeTheWidthAndNeverWrapsAOneLineArea) {
  TextArea a;
  a.left = 0;
  // The comment's 50 pixels with every byte 10 wide gives room for five characters.
  a.right = 26 + 50;  // 50 pixels of line
  a.widths.fill(10);
  SetupTextArea(a);
  a.text = "abc def ghijklmnop";
  // Layout must follow SetupTextArea and the text, or lineCount and the line starts would describe
  // the old text.
  LayoutText(a);
  // "abc def" reaches 50 at 'e': the line breaks after the space.
  EXPECT_EQ(RawLines(a)[0], "abc ");
  // Each display line's byte count times 10 must stay within the 50 pixels.
  for (int n = 0; n < a.lineCount; ++n) EXPECT_LE(int(DisplayLine(a, n).size()) * 10, 50) << n;

  // Seventy 10-pixel characters would fill many lines of the text area, yet the title area keeps a
  // single line.
  SetupTitleArea(a);
  a.text = std::string(70, 'w');
  LayoutText(a);
  EXPECT_EQ(a.lineCount, 1);
}

TEST(TextAreaEdit, InsertAndPasteKeepTheBufferAndLineLimits) {
  struct Case {
    const char* what;
    bool title;
    std::string start;
    std::string insert;
    bool paste;
    std::string text;
    bool fits = true;  // pastes: everything went in
  } cases[] = {
      {"typing never adds LF or NUL", false, "", std::string("a\nb\0c", 5), false, "abc"},
      {"a paste keeps CR LF", false, "", "a\r\nb", true, "a\r\nb"},
      {"title takes 79 characters", true, "", std::string(100, 'x'), false, std::string(79, 'x')},
      {"title drops a pasted break and what follows", true, "t", "a\r\nb", true, "ta", false},
      {"a paste is cut at the buffer's 64,999 bytes", false, std::string(64990, 'y'), std::string(20, 'z'), true,
       std::string(64990, 'y') + std::string(9, 'z'), false},
  };
  for (const Case& c : cases) {
    TextArea a;
    a.right = 1000;
    a.widths.fill(8);
    c.title ? SetupTitleArea(a) : SetupTextArea(a);
    a.text = c.start;
    // With the caret at the end the insert appends, and each case then expects the caret to have
    // followed the inserted bytes to the new end.
    MoveCaret(a, a.length(), false);
    LayoutText(a);
    // PasteBytes answers whether every byte fitted. InsertText acts as typing and drops LF and
    // NUL. Example: 64,990 y's plus a 20-byte paste keeps 9 z's, which fills the 64,999-byte
    // buffer, and the paste answers false.
    if (c.paste) EXPECT_EQ(PasteBytes(a, c.insert), c.fits) << c.what;
    else InsertText(a, c.insert);
    EXPECT_EQ(a.text, c.text) << c.what;
    EXPECT_EQ(a.caret, a.length()) << c.what;
    // Whatever was inserted, the layout may never exceed the area's line limit.
    EXPECT_LE(a.lineCount, a.lineLimit) << c.what;
  }
}

TEST(TextAreaEdit, TextCommands) {
  struct Case {
    const char* what;
    std::string text;
    int selFrom, selTo;  // -1: no selection
    void (*op)(TextArea&);
    std::string result;
  } cases[] = {
      {"sentence case", "hELLO wORLD. tHIS is IT! ok", 0, 27, SentenceCaseSelection, "Hello world. This is it! Ok"},
      {"sentence case across a line break", "END.\r  nEXT", 0, 11, SentenceCaseSelection, "End.\r  Next"},
      {"sentence case of part", "abc DEF", 4, 7, SentenceCaseSelection, "abc Def"},
      {"upper case", "mix \xE9t\xE9", 0, 8, UpperCaseSelection, "MIX \xC9T\xC9"},
      {"join two lines", "one\rtwo", -1, -1, JoinLines, "one two"},
      {"join keeps a blank line", "a\rb\r\rc\rd", -1, -1, JoinLines, "a b\r\rc d"},
      {"join after a space adds none", "a \rb", -1, -1, JoinLines, "a b"},
      {"join keeps a break before a space", "a\r b", -1, -1, JoinLines, "a\r b"},
      {"join of pasted CR LF", "a\r\nb\r\n\r\nc", -1, -1, JoinLines, "a b\r\n\r\nc"},
  };
  for (const Case& c : cases) {
    TextArea a;
    // As in the layout test, a.left alone sets a character width for the layout these commands
    // work on.
    a.left = 60;
    a.text = c.text;
    LayoutText(a);
    // The join cases run with no selection and still act on every line break in the text. A break
    // before a space or next to another break is kept, and a break after a space is removed
    // without adding a second space.
    if (c.selFrom >= 0) {
      MoveCaret(a, c.selFrom, false);
      MoveCaret(a, c.selTo, true);
    }
    // The command acts only on the bytes between the selection ends: "abc DEF" with 4..7 selected
    // changes only "DEF".
    c.op(a);
    EXPECT_EQ(a.text, c.result) << c.what;
  }
}

class TextAreaInput : public GuiTest {
 protected:
  // A 400 by 200 pixel area at (100, 100), or 26 high for a title, with the screen font and focus
  // so the key handler accepts input.
  void Area(const std::string& text, bool title = false) {
    a = TextArea{};
    a.left = 100;
    a.top = 100;
    a.right = 500;
    a.bottom = title ? 126 : 300;
    title ? SetupTitleArea(a) : SetupTextArea(a);
    SetAreaFont(gui, a, kFontScreen);
    a.focus = true;
    a.text = text;
    LayoutText(a);
  }
  // Pumps without waiting until the queue is empty. A left press inside the bar column goes to the
  // bar tracker, any other left press goes to the mouse tracker, and everything else goes to the
  // key handler.
  void Feed() {
    while (gui.window.Pump(false)) {
      const platform::InputState& in = gui.Input();
      if (in.pressed && in.heldButton == 1 && InTextAreaBar(a, in.mouseX, in.mouseY)) TrackTextAreaBar(gui, a, kWhite);
      else if (in.pressed && in.heldButton == 1) TrackTextAreaMouse(gui, a, kWhite);
      else TextAreaKey(a, gui.Input(), said);
    }
    // PushKey leaves Ctrl or Shift set in SDL's modifier state, so it is cleared before the next
    // case.
    SDL_SetModState(KMOD_NONE);
  }
  TextArea a;
  // Records every message the area shows, for comparison with the expected warnings.
  pantrela::testing::ScriptedDialogs said;
};

TEST_F(TextAreaInput, KeysMoveEditAndSelect) {
  struct Case {
    const char* what;
    const char* start;
    int caret;
    std::function<void()> keys;
    const char* text;
    int caretAfter;
    const char* selected;
  } cases[] = {
      {"Shift+Down selects to the same column", "abcdef\rghijkl", 3, [] { PushKey(SDLK_DOWN, KMOD_LSHIFT); },
       "abcdef\rghijkl", 10, "def\rghi"},
      {"Down stops at a shorter line's end", "abcdef\rgh\rijklmn", 5, [] { PushKey(SDLK_DOWN); }, "abcdef\rgh\rijklmn", 9, ""},
      {"Up from the first line stays", "abc\rdef", 1, [] { PushKey(SDLK_UP); }, "abc\rdef", 1, ""},
      {"Ctrl+Right skips a word and the spaces after it", "one two", 0, [] { PushKey(SDLK_RIGHT, KMOD_LCTRL); },
       "one two", 4, ""},
      {"Ctrl+Left lands at a word's start", "one two", 7, [] { PushKey(SDLK_LEFT, KMOD_LCTRL); }, "one two", 4, ""},
      {"Ctrl+Right stops at the next line's start", "ab\r  cd", 0, [] { PushKey(SDLK_RIGHT, KMOD_LCTRL); },
       "ab\r  cd", 3, ""},
      {"Ctrl+End goes to the text's end", "ab\rcd", 1, [] { PushKey(SDLK_END, KMOD_LCTRL); }, "ab\rcd", 5, ""},
      {"Shift+End selects to the line's end", "ab\rcd", 3, [] { PushKey(SDLK_END, KMOD_LSHIFT); }, "ab\rcd", 5, "cd"},
      {"Shift+Home selects to the line's start", "ab\rcd", 4, [] { PushKey(SDLK_HOME, KMOD_LSHIFT); }, "ab\rcd", 3, "c"},
      {"Ctrl+Shift+Home selects to the text's start", "ab\rcd", 4, [] { PushKey(SDLK_HOME, KMOD_LCTRL | KMOD_LSHIFT); },
       "ab\rcd", 0, "ab\rc"},
      {"Backspace joins lines", "ab\rcd", 3, [] { PushKey(SDLK_BACKSPACE); }, "abcd", 2, ""},
      {"Delete at the end does nothing", "ab", 2, [] { PushKey(SDLK_DELETE); }, "ab", 2, ""},
      {"Delete takes the byte after the caret", "abc", 1, [] { PushKey(SDLK_DELETE); }, "ac", 1, ""},
      {"Delete takes the selection", "abcd", 1, [] { PushKey(SDLK_RIGHT, KMOD_LSHIFT); PushKey(SDLK_DELETE); }, "acd", 1,
       ""},
      {"typing replaces a selection", "abcd", 4, [] { PushKey(SDLK_LEFT, KMOD_LSHIFT); PushKey(SDLK_LEFT, KMOD_LSHIFT); PushText("X"); },
       "abX", 3, ""},
      {"Enter inserts CR", "ab", 1, [] { PushKey(SDLK_RETURN); }, "a\rb", 2, ""},
      {"Escape drops the selection", "abcd", 4, [] { PushKey(SDLK_a, KMOD_LCTRL); PushKey(SDLK_ESCAPE); }, "abcd", 4, ""},
      {"Ctrl+D and Ctrl+1..3 insert their bytes", "", 0,
       [] { PushKey(SDLK_d, KMOD_LCTRL); PushKey(SDLK_1, KMOD_LCTRL); PushKey(SDLK_2, KMOD_LCTRL); PushKey(SDLK_3, KMOD_LCTRL); },
       "\xB0\xBC\xBD\xBE", 4, ""},
      {"Ctrl+L on the selection", "mIXED. case", 11, [] { PushKey(SDLK_a, KMOD_LCTRL); PushKey(SDLK_l, KMOD_LCTRL); },
       "Mixed. Case", 11, "Mixed. Case"},
      {"Ctrl+U on the selection", "ab c", 4, [] { PushKey(SDLK_a, KMOD_LCTRL); PushKey(SDLK_u, KMOD_LCTRL); }, "AB C", 4,
       "AB C"},
      {"Ctrl+J needs no selection", "a\rb", 0, [] { PushKey(SDLK_j, KMOD_LCTRL); }, "a b", 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh area per case, so no text, selection or scroll carries over.
    Area(c.start);
    // The caret is placed with no selection before the keys are queued; the keys are only handled
    // inside Feed.
    MoveCaret(a, c.caret, false);
    c.keys();
    Feed();
    EXPECT_EQ(a.text, c.text) << c.what;
    EXPECT_EQ(a.caret, c.caretAfter) << c.what;
    EXPECT_EQ(a.Selected(), c.selected) << c.what;
  }
}

TEST_F(TextAreaInput, FullAreasRefuseEnterAndTyping) {
  std::string lines;
  for (int i = 0; i < 989; ++i) lines += "x\r";
  lines += "x";  // 990 display lines
  Area(lines);
  // Confirms the 990 lines before testing the refusals; every later check depends on it.
  ASSERT_EQ(a.lineCount, 990);
  MoveCaret(a, a.length(), false);
  PushKey(SDLK_RETURN);
  PushText("y");
  Feed();
  // Both Enter and the typed "y" are refused, each with its own buffer-full message.
  EXPECT_EQ(a.text, lines);
  EXPECT_EQ(said.Messages(), (std::vector<std::string>{kTextBufferFull, kTextBufferFull}));

  // 989 lines: typing goes on, Enter is refused (it would reach the limit).
  said.shown.clear();
  // Dropping the trailing CR and x leaves 989 lines that end in an x.
  Area(lines.substr(0, lines.size() - 2));
  MoveCaret(a, a.length(), false);
  PushText("y");
  PushKey(SDLK_RETURN);
  Feed();
  EXPECT_EQ(a.text.back(), 'y');
  EXPECT_EQ(said.Messages(), std::vector<std::string>{kTextBufferFull});

  // A full buffer.
  said.shown.clear();
  // 64,999 bytes is a full buffer, so typing is refused even with the caret in the middle of the
  // text.
  Area(std::string(64999, 'z'));
  MoveCaret(a, 10, false);
  PushText("q");
  Feed();
  EXPECT_EQ(a.length(), 64999);
  EXPECT_EQ(said.Messages(), std::vector<std::string>{kTextBufferFull});

  // The title: 79 characters, Enter ignored, no message.
  said.shown.clear();
  Area("", true);
  // 85 characters typed into an empty title: only 79 fit, and each of the 6 extra characters is
  // refused with its own message.
  PushText(std::string(85, 'T'));
  PushKey(SDLK_RETURN);
  Feed();
  EXPECT_EQ(a.text, std::string(79, 'T'));
  EXPECT_EQ(said.Messages().size(), 6u);  // the six characters past the 79th
}

TEST_F(TextAreaInput, ClipboardCutCopyPaste) {
  Area("one two");
  MoveCaret(a, 4, false);
  MoveCaret(a, 7, true);
  PushKey(SDLK_x, KMOD_LCTRL);  // cut "two"
  PushKey(SDLK_HOME);
  PushKey(SDLK_v, KMOD_LCTRL);
  // The cut takes "two" and leaves "one ". Home puts the caret at 0, and the paste writes "two"
  // there, giving "twoone ".
  Feed();
  EXPECT_EQ(a.text, "twoone ");
  // Linux text with LF line ends arrives as CR LF, kept byte for byte.
  ASSERT_TRUE(platform::PutClipboardText("l1\nl2"));
  Area("");
  PushKey(SDLK_v, KMOD_LCTRL);
  Feed();
  EXPECT_EQ(a.text, "l1\r\nl2");
  EXPECT_TRUE(said.Messages().empty());
  // A paste that does not all fit keeps what does and says so: the title
  // takes one more character and no line break.
  Area(std::string(78, 't'), true);
  MoveCaret(a, a.length(), false);
  PushKey(SDLK_v, KMOD_LCTRL);
  Feed();
  // Of "l1\r\nl2", only the "l" fits before the line break, which the title does not take, so
  // everything after it is dropped.
  EXPECT_EQ(a.text, std::string(78, 't') + "l");
  EXPECT_EQ(said.Messages(), std::vector<std::string>{kTextBufferFull});
}

TEST_F(TextAreaInput, ContextMenuCommands) {
  Area("abc");
  TextAreaMenuCommand(a, 2, said);  // Copy with nothing marked
  TextAreaMenuCommand(a, 0, said);
  EXPECT_EQ(said.Messages(), (std::vector<std::string>{kNoBlockMarked, kNoBlockMarked}));
  // The "Cup" entry is found by its caption, so the test does not depend on that entry's position
  // in the menu.
  const auto entries = TextAreaMenuEntries();
  MoveCaret(a, 3, false);
  // Entry 5 and the "Cup" entry each insert at the caret, so their bytes follow "abc" in that
  // order.
  TextAreaMenuCommand(a, 5, said);
  TextAreaMenuCommand(a, int(std::find(entries.begin(), entries.end(), "Cup") - entries.begin()), said);
  TextAreaMenuCommand(a, 4, said);  // the separator does nothing
  EXPECT_EQ(a.text, "abc\xB0" "Cup");
  MoveCaret(a, 0, false);
  MoveCaret(a, 3, true);
  // Cut removes the three marked bytes and keeps them for the paste through entry 3.
  TextAreaMenuCommand(a, 1, said);  // Cut
  EXPECT_EQ(a.text, "\xB0" "Cup");
  TextAreaMenuCommand(a, 3, said);  // Paste
  EXPECT_EQ(a.text, "abc\xB0" "Cup");
}

TEST_F(TextAreaInput, MouseSelectsAndScrollsWhileDraggedBelow) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r";
  Area(text);
  ASSERT_LT(a.rowsShown, 40);
  const int rows = a.rowsShown;
  // Press on line 1, drag below the area and hold there for a while.
  PushMove(102, 100 + 2 + a.rowHeight + 3);
  PushButton(true, 102, 100 + 2 + a.rowHeight + 3);
  // Moving below the area's bottom at y 400 starts the scrolling while the button is still held.
  PushMove(150, 400);
  // The button comes up later, from another thread, while the repeat timer
  // scrolls.
  SDL_TimerID up = SDL_AddTimer(
      400,
      [](Uint32, void*) -> Uint32 {
        PushButton(false, 150, 400);
        return 0;
      },
      nullptr);
  // Feed handles the press, the drag and the timer's release, then returns once the queue is
  // empty.
  Feed();
  // The callback returned 0, which ends an SDL timer, so removing it here only guards against it
  // not having fired.
  SDL_RemoveTimer(up);
  EXPECT_EQ(a.selStart, a.LineStart(1));
  EXPECT_GT(a.firstLine, 0);
  // The caret went past the rows that were visible before the scroll.
  EXPECT_GE(LineOfCaret(a).line, rows);
  EXPECT_EQ(a.Selected().substr(0, 6), "line 1");
}

// The bar column: an arrow scrolls a line per press and keeps going while
// held; the thumb follows the pointer; the text is not touched.
TEST_F(TextAreaInput, ScrollBarArrowsAndThumb) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r";
  Area(text);
  // barX, 12 pixels in from the right edge, lies in the bar column. maxFirst is the highest
  // firstLine, where the last row shows the last line.
  const int barX = a.right - 12, maxFirst = a.lineCount - a.rowsShown;
  ASSERT_GT(maxFirst, 10);
  // A point near the text's top-left corner is outside the bar, so presses there go to text
  // selection.
  EXPECT_FALSE(InTextAreaBar(a, a.left + 20, a.top + 20));

  PushClick(barX, a.bottom - 6);  // the down arrow, clicked
  Feed();
  EXPECT_EQ(a.firstLine, 1);

  PushMove(barX, a.bottom - 6);  // held for a while: repeats
  PushButton(true, barX, a.bottom - 6);
  // The timer receives the area's address so it can compute the same down-arrow point for the
  // release.
  SDL_TimerID up = SDL_AddTimer(
      300,
      [](Uint32, void* p) -> Uint32 {
        const TextArea& t = *static_cast<const TextArea*>(p);
        PushButton(false, t.right - 12, t.bottom - 6);
        return 0;
      },
      &a);
  Feed();
  SDL_RemoveTimer(up);
  // Held for 300 ms, the arrow scrolled several lines past the single line from the earlier click.
  EXPECT_GT(a.firstLine, 3);

  PushClick(barX, a.top + 6);  // the up arrow
  // Read before Feed because PushClick only queues the click; it is handled inside Feed.
  const int held = a.firstLine;
  Feed();
  EXPECT_EQ(a.firstLine, held - 1);

  // The thumb dragged to the bottom of the track shows the last lines.
  a.firstLine = 0;
  // Thirty pixels below the top, assumed to fall on the thumb while firstLine is 0.
  const int thumbY = a.top + 30;
  PushMove(barX, thumbY);
  PushButton(true, barX, thumbY);
  // Dragging past the bottom of the track clamps the scroll at maxFirst rather than going beyond
  // the last line.
  PushMove(barX, a.bottom + 40);
  PushButton(false, barX, a.bottom + 40);
  Feed();
  EXPECT_EQ(a.firstLine, maxFirst);
  // Scroll bar use changes neither the text nor the caret.
  EXPECT_EQ(a.text, text);
  EXPECT_EQ(a.caret, 0);
}

// The one-line title scrolls sideways to keep the caret in view, and a click
// lands on the character under the pointer in the scrolled line.
TEST_F(TextAreaInput, TheTitleScrollsSidewaysWithTheCaret) {
  Area("", true);
  const std::string title(79, 'W');
  // 79 characters is the most a title takes.
  InsertText(a, title);
  EXPECT_EQ(a.length(), 79);
  EXPECT_GT(a.scrollX, 0);
  int caretX = 0;
  // The caret's pixel position is the sum of the widths of the characters before it.
  for (int i = 0; i < a.caret; ++i) caretX += a.widths['W'];
  // After scrolling, the caret lies within the visible width.
  EXPECT_LE(caretX - a.scrollX, a.right - a.left);
  EXPECT_GE(caretX - a.scrollX, 0);
  // A click two characters plus a pixel in from the text start must select the character at
  // scrollX plus two widths. The check allows one character of slack for the 4-pixel inset and
  // rounding.
  const int offset = OffsetAt(a, a.left + 4 + 2 * a.widths['W'] + 1, a.top + 5);
  EXPECT_NEAR(offset, (a.scrollX + 2 * a.widths['W']) / a.widths['W'], 1);
  MoveCaret(a, 0, false);
  EXPECT_EQ(a.scrollX, 0);
  MoveCaret(a, 79, false);
  EXPECT_GT(a.scrollX, 0);
  // The text is cleared directly, so the caret move is what brings scrollX back to 0.
  a.text.clear();
  MoveCaret(a, 0, false);
  EXPECT_EQ(a.scrollX, 0);
}

}  // namespace
}  // namespace pantrela::widgets::testing
