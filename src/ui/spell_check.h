// The spell check over the recipe editor's three text areas: the areas as
// fields of the walk, the areas filled from and stored back into the current
// record as the editor does, and the spell-check screen.
#pragma once

#include <array>
#include <string>

#include "database/record.h"
#include "spellcheck/walk.h"
#include "widgets/text_area.h"

namespace pantrela::ui {

class Screens;

// A text area as a field of the walk; replacing goes through the area's own
// insert (buffer and line limits, the caret's line scrolled into view).
class AreaField : public spell::SpellField {
 public:
  explicit AreaField(widgets::TextArea& a) : a_(a) {}
  const std::string& Text() const override { return a_.text; }
  int Caret() const override { return a_.caret; }
  int SelStart() const override { return a_.selStart; }
  int SelEnd() const override { return a_.selEnd; }
  void SetCaret(int caret) override { a_.caret = caret; }
  void SetSelection(int start, int end) override {
    a_.selStart = start;
    a_.selEnd = end;
  }
  int ReplaceSelection(std::string_view text) override;

 private:
  widgets::TextArea& a_;
};

// The editor's title, ingredients and directions areas for a record, laid
// out without a window (the editor places them on the screen).
using EditorAreas = std::array<widgets::TextArea, 3>;
void FillEditorAreas(const CurrentRecord& record, EditorAreas& areas);
// The areas' texts back into the record as the editor's "Save" stores them
// (spaces trimmed from the title, control bytes from the ends of the other
// two; an information text keeps no ingredients).
void StoreEditorAreas(const EditorAreas& areas, CurrentRecord& record);

// The three areas as one walk (title, ingredients, directions).
struct AreaWalk {
  explicit AreaWalk(EditorAreas& areas, bool info)
      : fields{AreaField(areas[0]), AreaField(areas[1]), AreaField(areas[2])} {
    walk.fields = {&fields[0], &fields[1], &fields[2]};
    walk.info = info;
  }
  AreaWalk(const AreaWalk&) = delete;
  AreaWalk& operator=(const AreaWalk&) = delete;
  std::array<AreaField, 3> fields;
  spell::SpellWalk walk;
};

// Control ids of the spell-check screen.
enum SpellIds : int {
  kIdSpellList = 550, kIdSpellUp = 551, kIdSpellDown = 552, kIdSpellBar = 553,
  kIdSpellWord = 560, kIdSpellCount = 561,
  kIdSpellAdd = 700, kIdSpellEdit = 701, kIdSpellDelete = 702, kIdSpellNext = 703, kIdSpellReplace = 706,
  kIdSpellCorrect = 708, kIdSpellStop = 709,
};
inline constexpr int kKindSpellList = 550;
inline constexpr int kKindSpellBar = 553;
inline constexpr int kKindSpellWord = 560;
inline constexpr const char* kNoWordToCorrect = "No Word To Correct";

// The spell-check screen over the editor's areas: loads the dictionary,
// walks from the start of the title and handles the commands until "Stop"
// or quitting. The areas keep the corrections; the selection of the field
// the walk ended in is cleared.
void RunSpellCheck(Screens& screens, EditorAreas& areas, bool info);

}  // namespace pantrela::ui
