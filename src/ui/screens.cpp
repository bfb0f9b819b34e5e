/*
 * Runs the main window's screens. RunLoop picks a procedure by ctx.screen, and each procedure
 * builds its control table, paints, and passes events through RunScreenLoop until ctx.screen
 * changes or the program quits. Shared pieces are the title area, the tab bar and a command row,
 * plus the About and placeholder screens. Screens also watches the clipboard on a timer and on
 * focus gain, and turns dropped files into a hand-over file. Program owns Screens: Run does
 * nothing unless OpenWindow succeeded, and Close stops the watch and unhooks the dialogs before
 * Screens is destroyed.
 */
#include "ui/screens.h"
#include "ui/grocery_screen.h"
#include "ui/meal_screen.h"
#include "ui/options_screen.h"
#include "ui/recipe_view.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "foundation/file.h"
#include "foundation/hand_over.h"
#include "foundation/numtext.h"
#include "foundation/shell.h"
#include "platform/drop_links.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "backup/vendor_http.h"
#include "import/collection_target.h"
#include "ui/manual_import_screen.h"
#include "web/entities.h"

namespace pantrela::ui {

using namespace widgets;

namespace {

constexpr uint32_t kTabActive = Rgb(255, 214, 120);
constexpr uint32_t kTabIdle = Rgb(196, 212, 222);

// AddTabBar gives caption i the control id 3 + i, so Index is id 3 and About is id 8.
const char* const kTabCaptions[6] = {"Index", "Recipe", "Grocery", "Meals", "Options", "About"};

}  // namespace

// Thin wrappers that expose the foundation hand-over helpers under the names the header declares.
std::vector<std::string> HandOverFileNames(const std::string& text) { return SplitHandOverNames(text); }

std::string HandOverText(const std::vector<std::string>& files) { return JoinHandOverNames(files); }

// ---------------------------------------------------------------- Screens

Screens::Screens(AppContext& context, Collection& coll)
    : ctx(context), collection(coll), gui(context), dialogs(gui), vendor(VendorAddressesFromEnvironment()),
      calendar(context), index(*this) {
  // The collection is held by reference and can outlive this object, so the destructor clears this
  // pointer to the member calendar.
  collection.SetMealPlanSource(&calendar);
  openAddress = [this](const std::string& address) { OpenWebAddress(ctx, address); };
  // Looks up xdg-email and starts it detached with the subject and the address. It gives false
  // when the program is not found or StartDetached returns non-zero.
  openMail = [this](const std::string& to, const std::string& subject) {
    std::string mailer = platform::FindExecutable("xdg-email");
    if (mailer.empty()) return false;
    return platform::StartDetached(mailer, {"--subject", subject, to}) == 0;
  };
}

Screens::~Screens() { collection.SetMealPlanSource(nullptr); }

int Screens::StartScreenTimer() {
  // The id is the tick count, kept clear of the fixed timer ids.
  int id = int(SDL_GetTicks() % 1000000000u) + 1000;
  // The timer fires every 300 ms, so a screen's wait wakes up regularly. For example, at tick 5000
  // the id is 6000. The modulo keeps the id below 1,000,001,000, so it fits in an int.
  gui.window.SetTimer(id, 300);
  return id;
}

void Screens::RunScreenLoop(int me, const std::function<void()>& repaint,
                            const std::function<void(int id)>& dispatch) {
  while (!ctx.Quitting() && ctx.screen == me) {
    const int id = gui.WaitEvent(true);
    // The quit flag and ctx.screen can change while the wait runs, so both are checked again
    // before the event is used.
    if (ctx.Quitting() || ctx.screen != me) break;
    // A requested redraw takes the whole pass: the event that came with it is not dispatched.
    if (gui.window.redraw) {
      gui.window.redraw = false;
      repaint();
      continue;
    }
    dispatch(id);
  }
}

// Example: a caption 50 px wide gives max(90, 74) = 90 and one 100 px wide gives 124. Each next
// button starts 8 px further on. The row's top is 43 + 12 = 55 and each button is 34 px tall.
int Screens::AddCommandRow(int& n, std::initializer_list<Command> commands) {
  int x = 20;
  const int y = kTabBarHeight + 12;
  for (const Command& c : commands) {
    const int w = std::max(90, gui.canvas.TextWidth(gui.fonts[kFontButton], c.caption) + 24);
    gui.AddControl(n, {.id = c.id, .kind = kKindButton, .x1 = x, .y1 = y, .x2 = x + w, .y2 = y + 34,
                       .background = kButtonFace, .font = kFontButton, .accelerator = 1, .caption = c.caption});
    x += w + 8;
  }
  return y;
}

void Screens::AddTitleArea(int& n) {
  const int W = gui.Width();
  // The bar is painted as decoration; the top bar control itself draws
  // nothing, so pointing at it never paints over the tabs.
  gui.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = W, .y2 = kTabBarHeight,
                     .background = kTopBarColour});
  gui.AddControl(n, {.id = kIdTopBar, .x1 = 0, .y1 = 0, .x2 = W, .y2 = kTabBarHeight});
  gui.AddControl(n, {.id = kIdDecoration, .kind = kKindBitmap, .x1 = 6, .y1 = -3, .x2 = 6 + 48, .y2 = kTabBarHeight,
                     .background = kWhite, .caption = "GINGERBREAD_48"});
  gui.AddControl(n, {.id = kIdDecoration, .kind = kKindBitmap, .x1 = 60, .y1 = 2, .x2 = 60 + 150, .y2 = 2 + 40,
                     .background = kWhite, .caption = "TITLE_LARGE"});
}

void Screens::AddTabBar(int& n) {
  AddTitleArea(n);
  // The tabs start right of the title image, which ends at x 210. Each tab is its caption width
  // plus 30, at least 92, with 4 px gaps. The version text follows 14 px after the last tab.
  int x = 222;
  for (int i = 0; i < 6; ++i) {
    int w = std::max(92, gui.canvas.TextWidth(gui.fonts[kFontTab], kTabCaptions[i]) + 30);
    gui.AddControl(n, {.id = 3 + i, .kind = kKindTab, .x1 = x, .y1 = 9, .x2 = x + w, .y2 = kTabBarHeight,
                       .foreground = kTabActive, .background = kTabIdle, .font = kFontTab, .caption = kTabCaptions[i]});
    x += w + 4;
  }
  gui.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = x + 14, .y1 = 14, .x2 = x + 200, .y2 = 36,
                     .foreground = kWhite, .font = kFontSmall, .caption = std::string("Version ") + kVersionText});
}

void Screens::RunLoop() {
  // Recipe, grocery, meal and options screens are new objects on each visit, so their state lasts
  // only while they are shown. The index screen is a member and keeps its state. The default case
  // covers About and any other screen number.
  ctx.screen = kScreenRecipes;
  while (!ctx.Quitting()) {
    switch (ctx.screen) {
      case kScreenRecipes:
        index.Run();
        break;
      case kScreenRecipe: {
        RecipeView view(*this);
        // The pointer is valid only while view is alive, so it is cleared as soon as Run returns.
        recipeView = &view;
        view.Run();
        recipeView = nullptr;
        break;
      }
      case kScreenGrocery:
        GroceryScreen(*this).Run();
        break;
      case kScreenMeals:
        MealScreen(*this).Run();
        break;
      case kScreenOptions:
        OptionsScreen(*this).Run();
        break;
      default:
        RunAbout();
        break;
    }
  }
}

void Screens::OnDrop(const SDL_Event& e) {
  // Names pile up until SDL_DROPCOMPLETE. SDL hands ownership of drop.file to the receiver, so it
  // is freed once copied.
  if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) {
    if (e.drop.file) {
      // File names stay the bytes the file system knows them by.
      dropped_.push_back(e.drop.file);
      SDL_free(e.drop.file);
    }
    return;
  }
  if (e.type == SDL_DROPCOMPLETE && !dropped_.empty()) {
    // The same path as a second copy: the recipe screen picks it up.
    std::string text = HandOverText(dropped_);
    dropped_.clear();
    // On a failed write, errno is reported for the hand-over path.
    if (!WriteFileAtomic(ctx.files.handOver, text)) ReportWriteFailure(ctx, ctx.files.handOver, errno);
    // The screen is switched only when nothing is busy and no popup is up. Otherwise the file is
    // left for the index screen to find later.
    if (!ctx.Busy() && !ctx.popupUp) ctx.screen = kScreenRecipes;
  }
}

// ---------------------------------------------------------------- web links

std::string Screens::ClipboardText() {
  std::string utf8;
  // Without clipboard text this returns an empty string; otherwise the UTF-8 text is mapped to
  // program text.
  if (!platform::ReadClipboardText(utf8)) return {};
  return MapClipboardUtf8(utf8);
}

void Screens::StartClipboardWatch() {
  // The text already on the clipboard is recorded first, so the first check does not take it as a
  // change.
  lastClipboard_ = ClipboardText();
  gui.window.onClipboardTimer = [this] { CheckClipboard(); };
  gui.window.SetTimer(platform::kTimerClipboard, 300);
  watching_ = true;
  ctx.Log("Add Clipboard Listener: Successful - " + Plain(int64_t(SDL_GetWindowID(gui.window.Handle()))));
}

void Screens::StopClipboardWatch() {
  // Calling this twice is harmless: the second call returns at once.
  if (!watching_) return;
  watching_ = false;
  gui.window.KillTimer(platform::kTimerClipboard);
  gui.window.onClipboardTimer = nullptr;
  ctx.Log("Remove Clipboard Listener: Successful - " + Plain(int64_t(SDL_GetWindowID(gui.window.Handle()))));
}

void Screens::CheckClipboard() {
  if (!watching_) return;
  std::string text = ClipboardText();
  // Only a change reaches links. The focus state and a ding callback go with it.
  if (text == lastClipboard_) return;
  lastClipboard_ = text;
  links.OnClipboardUpdate(text, gui.window.HasFocus(), [] { platform::PlayDing(); });
}

int Screens::ImportWebAddress(const std::string& address) {
  // The import writes into the collection through the target. The manual import screen is handed
  // to WebImport for the UI.
  CollectionImportTarget target(collection);
  ManualImportScreen manual(*this);
  WebImportUi ui{&manual, openAddress, true};
  const int result = WebImport(ctx, target, address, ui).result;
  // Every attempt is reported with its result code, whether it succeeded or not.
  ReportSiteUse(ctx, VendorHostFromEnvironment(), address, result);
  return result;
}

void Screens::WebImportCommand() {
  if (ctx.Quitting()) return;
  // This outer UI has no manual screen. Each address import below builds its own.
  WebImportUi ui{nullptr, openAddress, true};
  // The report is made by ImportWebAddress, so the command is given none.
  ::pantrela::WebImportCommand(
      ctx, links, [] { return ClipboardText(); },
      [this](const std::string& address) {
        CollectionImportTarget target(collection);
        ManualImportScreen manual(*this);
        WebImportUi one{&manual, openAddress, true};
        return WebImport(ctx, target, address, one).result;
      },
      ui, VendorHostFromEnvironment());
  // The clipboard's text was taken: it is not a change any more.
  lastClipboard_ = ClipboardText();
}

// A screen without content so far: the tab bar and an empty page.
void Screens::RunPlaceholder() {
  const int me = ctx.screen;
  // The loop looks at redraw only after a wait returns, so the page is painted at the first
  // wakeup. The 300 ms timer supplies one if nothing else arrives.
  gui.window.redraw = true;
  int timer = StartScreenTimer();
  RunScreenLoop(
      me,
      [this] {
        int n = 0;
        gui.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = gui.Width(),
                           .y2 = gui.Height(), .background = kPage});
        AddTabBar(n);
        // kIdEnd closes the control table built on each repaint.
        gui.AddControl(n, {.id = kIdEnd});
        gui.DrawAllControls();
        gui.ShowAll();
      },
      [](int) {});
  gui.window.KillTimer(timer);
}

// ---------------------------------------------------------------- About

void Screens::RunAbout() {
  const int me = ctx.screen;
  // These ids start at 200, clear of the tab ids 3 to 8.
  enum { kWeb = 200, kMail, kHelp, kUpgrade, kNews };
  gui.window.redraw = true;
  int timer = StartScreenTimer();
  auto layout = [&] {
    int n = 0;
    const int W = gui.Width(), H = gui.Height();
    gui.AddControl(n, {.id = kIdDecoration, .kind = kKindFill, .x1 = 0, .y1 = 0, .x2 = W, .y2 = H,
                       .background = kPage});
    AddTabBar(n);
    // The block is centred on a 600 px column where it fits. For example, W = 1000 gives left 200,
    // and W = 600 gives max(40, 0) = 40.
    const int left = std::max(40, W / 2 - 300), top = 80;
    gui.AddControl(n, {.id = kIdDecoration, .kind = kKindBitmap, .x1 = left, .y1 = top, .x2 = left + 48, .y2 = top + 48,
                       .background = kWhite, .caption = "GINGERBREAD_48"});
    gui.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left + 70, .y1 = top, .x2 = W, .y2 = top + 34,
                       .foreground = kBlack, .font = kFontHeading28,
                       .caption = std::string(kProgramName) + "  Version " + kVersionText});
    gui.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left + 70, .y1 = top + 34, .x2 = W, .y2 = top + 56,
                       .foreground = kBlack, .font = kFontScreen, .caption = std::string("Released ") + kReleaseDate});
    struct Row {
      int id;
      const char* caption;
      std::string text;
    } rows[] = {{kWeb, "Web Page", " - " + vendor.home},
                {kMail, "Email Us", " - " + vendor.support},
                {kHelp, "Help", " - Online user guide"},
                {kUpgrade, "Upgrade", " - Check for updates"},
                {kNews, "Newsletter", " - Subscribe to our newsletter"}};
    // The button rows start at y 170 and come every 50 px.
    int y = top + 90;
    for (const auto& r : rows) {
      gui.AddControl(n, {.id = r.id, .kind = kKindButton, .x1 = left, .y1 = y, .x2 = left + 150, .y2 = y + 34,
                         .foreground = kBlack, .background = kButtonFace, .font = kFontButton, .caption = r.caption});
      gui.AddControl(n, {.id = kIdDecoration, .kind = kKindText, .x1 = left + 165, .y1 = y + 6, .x2 = W - 10,
                         .y2 = y + 30, .foreground = kBlack, .font = kFontScreen, .caption = r.text});
      y += 50;
    }
    gui.AddControl(n, {.id = kIdEnd});
  };
  auto repaint = [&] {
    layout();
    gui.DrawAllControls();
    gui.ShowAll();
  };
  RunScreenLoop(me, repaint, [&](int id) {
    switch (id) {
      case kWeb: openAddress(vendor.home); break;
      case kMail:
        if (!openMail("mailto:" + vendor.support, std::string(kProgramName) + " " + kVersionText))
          dialogs.Message("Unable to open email program?");
        break;
      case kHelp: openAddress(vendor.guide); break;
      case kUpgrade: openAddress(vendor.upgrade); break;
      case kNews: openAddress(vendor.newsletter); break;
      // Events that are not these buttons return here and request no redraw.
      default: return;
    }
    // After a link or mail program opens, the screen asks to be painted again.
    gui.window.redraw = true;
  });
  gui.window.KillTimer(timer);
}

// ---------------------------------------------------------------- Program

Program::Program(AppContext& context) : ctx(context), collection(context) {}

Program::~Program() = default;

bool Program::OpenWindow() {
  screens = std::make_unique<Screens>(ctx, collection);
  Screens& s = *screens;
  // On failure the Screens object is dropped again, so Run and Close become no-ops.
  if (!s.gui.Open()) {
    ctx.Log("Unable to create window");
    // A box of the system when it can show one without our window, else
    // the dialogs of the start-up (the terminal).
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kProgramName, "Unable to create window", nullptr) != 0) {
      ctx.dialogs().SystemMessage(kProgramName, "Unable to create window");
    }
    screens.reset();
    return false;
  }
  // From here on the context's dialogs are this window's. Close undoes this before the Screens
  // object goes.
  ctx.SetDialogs(&s.dialogs);
  // A focus gain triggers a clipboard check. Every other event goes to OnDrop, which ignores types
  // that are not drops.
  s.gui.window.onOther = [&s](const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.CheckClipboard();
    else s.OnDrop(e);
  };
  s.StartClipboardWatch();
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // Links from a browser and UTF-8 text drops, which SDL leaves out.
  platform::WatchDroppedLinks();
  // Plus one, so the recorded tick is at least 1 even at tick zero.
  s.startTick = int64_t(SDL_GetTicks64()) + 1;
  // The first screen, empty until the lists are built.
  ctx.screen = kScreenRecipes;
  // The index screen is laid out and painted before the database opens, so the window shows at
  // once.
  s.index.Layout();
  s.index.Paint();
  return true;
}

void Program::OpenDatabase() {
  // ctx stays busy while the collection opens, which keeps OnDrop from switching screens during
  // that time.
  BusyScope busy(ctx);
  OpenCollection(collection);
}

void Program::Run() {
  if (!screens) return;
  screens->RunLoop();
}

void Program::Close() {
  if (!screens) return;
  // Let a held button go before the window does; pending messages are dropped.
  for (int i = 0; i < 200 && SDL_GetMouseState(nullptr, nullptr) != 0; ++i) SDL_Delay(10);
  // Pumping first moves pending system events into SDL's queue, so the flush drops them as well.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  screens->StopClipboardWatch();
  platform::CloseSounds();
  // The dialogs are unhooked only if they are still this window's, because they die with the
  // Screens object.
  if (&ctx.dialogs() == &screens->dialogs) ctx.SetDialogs(nullptr);
  screens.reset();
}

}  // namespace pantrela::ui
