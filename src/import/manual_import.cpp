/*
 * Reads a text file into wrapped display lines that the user marks as title, yield, ingredients or
 * directions, then stores the marked lines as a recipe. LoadManualLines splits the bytes at line
 * ends and at a display width measured byte by byte, cleans each piece and keeps no leading or
 * repeated blank lines. ManualImport hands those lines to a ManualImportSession, which the view
 * drives: Mark tags the selected range, and Save, a new Title mark or Finish sends the marked
 * lines through SaveMarkedRecipe into the RecipeBuilder and then clears every mark. The session's
 * chapter and recordId reach the caller only when a store returned a nonzero id.
 */
#include "import/manual_import.h"

#include <algorithm>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "import/recipe_builder.h"
#include "ingredients/ingredient_line.h"
#include "foundation/text.h"
#include "web/entities.h"

namespace pantrela {
namespace {

// Entities are decoded first, so an entity that decodes to a leading marker is stripped as well. A
// line made only of spaces and "#-+~|" becomes empty.
std::string CleanLine(std::string text) {
  DecodeEntities(text);
  size_t lead = text.find_first_not_of(" #-+~|");
  text.erase(0, lead == std::string::npos ? text.size() : lead);
  textops::TrimSpacesInPlace(text);
  // The cut can leave a space at the end, so trailing spaces are removed again.
  if (text.size() > kManualLineMax) text.resize(kManualLineMax);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Returns false, with out left empty, when the file is missing or the user cancels. At most
// kManualBytesMax bytes are read.
bool LoadManualLines(AppContext& ctx, const std::string& file, int listWidth,
                     const std::function<int(unsigned char)>& byteWidth, ManualLines& out) {
  out = ManualLines{};
  if (!Exists(file)) return false;
  std::string data;
  {
    // The scope closes the file before the long splitting loop.
    File f = File::Open('i', file);
    data = f.ReadBytes(int64_t(std::min<uint64_t>(f.Size(), kManualBytesMax)));
  }
  ProgressScope progress(ctx);
  const int wrapWidth = listWidth - 20;
  const size_t n = data.size();
  size_t pos = 0;
  bool stopped = false;
  while (pos < n) {
    if (progress.Step("Loading Manual Import", "Press space bar to cancel", double(pos), double(n))) {
      stopped = true;
      break;
    }
    size_t end = n, next = n;
    int width = 0;
    size_t lastSpace = std::string::npos;
    // One output line is found per pass. CR, CR LF or LF ends it. Otherwise widths add up, at 8
    // per byte when no byteWidth is given. With listWidth 100, wrapWidth is 80, so the 10th byte
    // reaches it.
    for (size_t i = pos; i < n; ++i) {
      const char c = data[i];
      if (c == '\r') {
        end = i;
        next = i + 1 < n && data[i + 1] == '\n' ? i + 2 : i + 1;
        break;
      }
      if (c == '\n') {
        end = i;
        next = i + 1;
        break;
      }
      if (c == ' ') lastSpace = i;
      width += byteWidth ? byteWidth((unsigned char)c) : 8;
      // end always lies past pos, so every pass moves forward. For "ab cd" wrapping at "d", the
      // piece is "ab " and the next line starts at "cd".
      if (width >= wrapWidth || i - pos + 1 >= kManualLineMax) {
        // Wrapped after its last space (which stays), or at this byte.
        end = lastSpace != std::string::npos ? lastSpace + 1 : i + 1;
        next = end;
        break;
      }
    }
    std::string text = CleanLine(data.substr(pos, end - pos));
    pos = next;
    const bool blank = text.empty();
    // A blank line is dropped at the start and after another blank, so there is at most one blank
    // line in a row.
    if (blank && (out.lines.empty() || out.lines.back().text.empty())) continue;
    out.lines.push_back({kMarkNone, std::move(text)});
  }
  progress.Close();
  // On cancel, lines already split are thrown away.
  if (stopped) {
    out = ManualLines{};
    return false;
  }
  return true;
}

// Sets bit 1 for title, bit 2 for ingredients and bit 4 for directions. Yield lines count for
// nothing. The scan stops once all three bits are set.
int MarkedSegments(const ManualLines& lines) {
  int bits = 0;
  for (const ManualLine& l : lines.lines) {
    if (l.mark == kMarkTitle) bits |= 1;
    else if (l.mark == kMarkIngredients) bits |= 2;
    else if (l.mark == kMarkDirections) bits |= 4;
    if (bits == 7) break;
  }
  return bits;
}

// Only the first missing segment is reported, in the order title, ingredients, directions. nullptr
// means all three are marked.
const char* MissingSegmentMessage(const ManualLines& lines) {
  const int bits = MarkedSegments(lines);
  if (!(bits & 1)) return "You have not defined a title segment";
  if (!(bits & 2)) return "You have not defined an ingredients segment";
  if (!(bits & 4)) return "You have not defined a directions segment";
  return nullptr;
}

void ClearMarks(ManualLines& lines) {
  for (ManualLine& l : lines.lines) l.mark = kMarkNone;
}

// Returns the id from StoreImportedRecipe. chapter and recordId change only when that id is
// nonzero. The builder is reset before and after.
int64_t SaveMarkedRecipe(RecipeBuilder& b, const ManualLines& lines, int64_t& chapter, int64_t& recordId) {
  // A photo already given to the recipe being built stays with it.
  std::string photo = std::move(b.record().photo);
  b.ResetImportRecipe();
  b.record().photo = std::move(photo);
  std::string title;
  int servings = 0;
  for (const ManualLine& l : lines.lines) {
    // Blankness is judged on the trimmed text, but title and direction pieces keep their own
    // spacing.
    const bool blank = textops::TrimSpaces(l.text).empty();
    switch (l.mark) {
      case kMarkTitle:
        // Title lines are joined with spaces. Runs of spaces then collapse, and the result is cut
        // to 80 bytes.
        title += " " + l.text;
        break;
      case kMarkYield:
        // Only the last yield line counts.
        servings = LeadingInteger(l.text);
        break;
      case kMarkIngredients:
        // Each ingredient ends in CR. A blank marked line gives an empty ingredient line. Unmarked
        // lines match no case and are skipped.
        b.AddIngredientText(blank ? std::string("\r\r") : std::string(textops::TrimSpaces(l.text)) + "\r");
        break;
      case kMarkDirections:
        // An empty piece is the paragraph break (CR CR), without the space
        // that joins pieces of one paragraph.
        b.AddDirectionText(blank ? std::string() : l.text);
        break;
    }
  }
  CollapseSpaces(title);
  if (title.size() > 80) title.resize(80);
  int64_t ch = 0;
  const int64_t id = b.StoreImportedRecipe("", title, "", servings, ch);
  if (id != 0) {
    chapter = ch;
    recordId = id;
  }
  b.ResetImportRecipe();
  return id;
}

// Holds references only, so builder and lines must outlive the session.
ManualImportSession::ManualImportSession(RecipeBuilder& builder, ManualLines& lines) : b_(builder), lines_(lines) {}

std::string ManualImportSession::Instruction() const {
  const int bits = MarkedSegments(lines_);
  if (!(bits & 1)) return "Highlight the line containing the recipe title, then click the Title button.";
  if (!(bits & 2)) return "Highlight the lines containing the recipe ingredients, then click the Ingredient button.";
  if (!(bits & 4)) return "Highlight the lines containing the recipe directions, then click the Directions button.";
  return "Click the Save button to import the marked lines.";
}

std::string ManualImportSession::Status() const { return Plain(int64_t(saved_)) + " Recipes Saved"; }

// Asks only when all three segments are marked. Button 1, OK, saves.
bool ManualImportSession::AskToSaveMarked() {
  if (MarkedSegments(lines_) != 7) return false;
  if (b_.ctx().dialogs().Message("A recipe is currently marked.|Do you want to save it?", "OK|Cancel", 1) != 1)
    return false;
  SaveNow();
  return true;
}

void ManualImportSession::SaveNow() {
  // saved_ counts only stores that returned an id. Marks are cleared even when the store fails.
  if (SaveMarkedRecipe(b_, lines_, chapter, recordId) != 0) ++saved_;
  ClearMarks(lines_);
}

// Marking a new title first offers to save a recipe that is already fully marked. The selection
// ends are clamped into the list; if low is above high, nothing is marked.
void ManualImportSession::Mark(ManualMark mark) {
  if (lines_.lines.empty()) return;
  if (mark == kMarkTitle) AskToSaveMarked();
  const int lo = std::clamp(lines_.SelectionLow(), 0, lines_.count() - 1);
  const int hi = std::clamp(lines_.SelectionHigh(), 0, lines_.count() - 1);
  for (int i = lo; i <= hi; ++i) lines_.lines[size_t(i)].mark = mark;
}

void ManualImportSession::ClearAll() {
  ClearMarks(lines_);
  b_.record().photo.clear();
}

// Returns true only when the store produced an id. Afterwards anchor is set to current.
bool ManualImportSession::Save() {
  if (const char* missing = MissingSegmentMessage(lines_)) {
    b_.ctx().dialogs().Message(missing, "OK", 1);
    return false;
  }
  const int before = saved_;
  SaveNow();
  lines_.anchor = lines_.current;
  return saved_ > before;
}

void ManualImportSession::Finish() { AskToSaveMarked(); }

void ManualImportSession::EditLine() {
  if (lines_.lines.empty()) return;
  // Only the line at the low end of the selection is edited.
  const int at = std::clamp(lines_.SelectionLow(), 0, lines_.count() - 1);
  ManualLine& line = lines_.lines[size_t(at)];
  std::vector<FormField> fields(1);
  fields[0].text = line.text;
  if (b_.ctx().dialogs().Form("Edit Line - " + Spaced(int64_t(150)), "", 1, "OK|Cancel", 100 + int(kManualLineMax), fields) != 1)
    return;
  // The edited text is cut to the same limit that loading used.
  std::string text = fields.empty() ? std::string() : fields[0].text;
  if (text.size() > kManualLineMax) text.resize(kManualLineMax);
  line.text = std::move(text);
}

void ManualImport(RecipeBuilder& builder, ManualImportView& view, const std::string& file, int64_t& chapter,
                  int64_t& recordId, bool& cancel) {
  if (!Exists(file)) return;
  ManualLines lines;
  if (!LoadManualLines(builder.ctx(), file, view.ListWidth(), [&view](unsigned char c) { return view.ByteWidth(c); },
                       lines))
    return;
  builder.ResetImportRecipe();
  ManualImportSession session(builder, lines);
  // A true result from the view means the user asked to cancel the whole import.
  if (view.Run(session, lines)) cancel = true;
  if (session.recordId != 0) {
    chapter = session.chapter;
    recordId = session.recordId;
  }
  builder.ResetImportRecipe();
}

}  // namespace pantrela
