/*
 * Implements the modal scope. The constructor records the popup flag, the busy state, the caret
 * field and the controls, takes over the canvas's current snapshot and snapshots the window image;
 * the destructor restores each of these. Next and Run drive the dialog's event loop, laying out
 * again or repainting whenever the window's size-change counter has moved. FieldCaret ties one
 * text field to the caret timer.
 */
#include "widgets/modal_loop.h"

#include "widgets/text_field.h"

namespace pantrela::widgets {

void ShowHiddenWindow(Gui& gui) {
  SDL_Window* w = gui.window.Handle();
  if (w && (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN)) gui.window.ShowState(gui.ctx.settings.window_state);
}

ModalLoop::ModalLoop(Gui& gui, Busy busy) : gui_(gui) {
  popupWas_ = gui.ctx.popupUp;
  busyWas_ = gui.ctx.Busy();
  caretWas_ = gui.caretField;
  gui.SaveControls();
  // The snapshot already held is taken out before a new one is made, so a dialog opened inside
  // another keeps its own backdrop; the destructor hands it back.
  callers_ = gui.canvas.TakeSnapshot();
  gui.canvas.Snapshot();
  gui.ctx.popupUp = true;
  busy_ = busy == Busy::kYes;
  if (busy_) gui.ctx.SetBusy(true);
  ShowHiddenWindow(gui);
  sizeSeen_ = gui.window.sizeChanges;
}

ModalLoop::~ModalLoop() {
  // The saved image is painted first to erase the dialog before the caller's controls come back.
  gui_.canvas.PutSnapshot(0, 0, gui_.Width(), gui_.Height());
  gui_.ShowAll();
  gui_.RestoreControls();
  gui_.canvas.GiveSnapshot(std::move(callers_));
  gui_.caretField = caretWas_;
  gui_.ctx.popupUp = popupWas_;
  if (busy_) gui_.ctx.SetBusy(busyWas_);
}

bool ModalLoop::Next(int& id) {
  if (gui_.ctx.Quitting()) return false;
  id = gui_.WaitEvent(true);
  if (gui_.ctx.Quitting()) return false;
  // Comparing counters folds any number of resizes since the last event into one repaint.
  if (gui_.window.sizeChanges != sizeSeen_) {
    sizeSeen_ = gui_.window.sizeChanges;
    if (relayout) {
      Relayout();
    } else if (repaint) {
      repaint();
    } else {
      gui_.DrawAllControls();
      gui_.ShowAll();
    }
  }
  return true;
}

void ModalLoop::Relayout() {
  // The state of every control of its own (decorations and the top bar are
  // drawn as they are built), found again by id after the new layout.
  std::vector<Control> kept;
  // The focused field is remembered by id, because the new layout may put it at another index.
  const int focused = gui_.caretField >= 0 && size_t(gui_.caretField) < gui_.table.size()
                          ? gui_.table[size_t(gui_.caretField)].id
                          : kIdEnd;
  for (const Control& c : gui_.table)
    if (c.id != kIdDecoration && c.id != kIdTopBar && c.id != kIdEnd) kept.push_back(c);
  // The pre-dialog image goes back first so the dialog's old position does not stay on screen.
  gui_.canvas.PutSnapshot(0, 0, gui_.Width(), gui_.Height());
  relayout();
  for (size_t i = 0; i < gui_.table.size(); ++i) {
    Control& c = gui_.table[i];
    for (const Control& k : kept) {
      if (k.id != c.id) continue;
      c.caption = k.caption;
      c.caret = k.caret;
      c.anchor = k.anchor;
      c.selectionEnd = k.selectionEnd;
      // A field's width may have changed, so its caret is scrolled back into view.
      if (c.kind == kKindTextField) KeepCaretVisible(gui_, c);
      if (c.id == focused) gui_.caretField = int(i);
      break;
    }
  }
  gui_.DrawAllControls();
  gui_.ShowAll();
}

void ModalLoop::Run(const std::function<bool()>& done, const std::function<void(int id)>& dispatch) {
  if (repaint) repaint();
  int id = 0;
  while (!done() && Next(id)) {
    // A redraw request is consumed here and never reaches dispatch.
    if (gui_.window.redraw) {
      gui_.window.redraw = false;
      if (repaint) repaint();
      continue;
    }
    dispatch(id);
  }
}

FieldCaret::~FieldCaret() {
  // The timer is only stopped when Focus ran, since index_ stays -1 until then.
  if (index_ >= 0) gui_.window.KillTimer(kTimerCaret);
}

void FieldCaret::Focus(int index) {
  index_ = index;
  Show(true);
  gui_.window.SetTimer(kTimerCaret, 300);
}

void FieldCaret::Show(bool on) {
  if (index_ < 0) return;
  on_ = on;
  gui_.caretField = on ? index_ : -1;
  DrawTextField(gui_, index_, on);
  gui_.ShowControl(index_);
}

void FieldCaret::Edit() {
  if (index_ < 0) return;
  int flag = 0;
  EditTextField(gui_, index_, flag);
  // When EditTextField reports -1 in the flag, Focus is called again, which shows the caret and
  // restarts its timer.
  if (flag == -1) Focus(index_);
}

}  // namespace pantrela::widgets
