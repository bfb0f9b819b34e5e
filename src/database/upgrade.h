// The previous generation's recipe file "Recipe34.dat" and its conversion
// into the current recipe file.
//
// Old record layout (little-endian), records one after the other:
//
//   Offset  Size  Meaning
//   ------  ----  ---------------------------------------------------------
//      0      4   record length: 40 + T + I + D + P
//      4      4   magic "QXRS"
//      8      1   kind: 0 recipe, 1 information text, 2 chapter, 255 passed over
//      9      1   title length T
//     10      4   ingredients length I (an information text's text)
//     14      4   directions length D
//     18      4   photo length P (the bytes of an image file)
//     22      8   not read
//     30      2   chapter number: a chapter's own, else the chapter it is filed in
//     32      1   servings
//     33      7   not read
//     40      *   title, ingredients, directions, photo, without field headers
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"

namespace pantrela {

class Collection;
class ProgressScope;

inline constexpr size_t kOldHeaderSize = 40;
inline constexpr size_t kOldResyncSpan = 16000;

struct OldRecipeRecord {
  uint8_t kind = 0;
  uint16_t chapter = 0;
  uint8_t servings = 0;
  std::string title;        // cut to 255
  std::string ingredients;  // cut to 65000
  std::string directions;   // cut to 65000
  std::string photo;
};

// Reads byte ranges of the old file: null when they are not all there.
using OldFileBytes = std::function<const uint8_t*(uint64_t offset, size_t count)>;
// Called with the position and size while walking, for the progress; true
// stops the walk.
using OldWalkStep = std::function<bool(uint64_t position, uint64_t size)>;

// The chapter pass: the old chapter numbers of the chapter records, in file
// order. A bad magic skips 16000 bytes, a length that does not add up one
// byte.
std::vector<uint16_t> OldChapterNumbers(const OldFileBytes& bytes, uint64_t size, const OldWalkStep& step = {});
// The conversion pass: every record of kind 0, 1 or 2, in file order. A bad
// magic resynchronises on the next "QXRS" within 16000 bytes; a length that
// does not add up continues 40 bytes on; other kinds are skipped; a record
// running past the end of the file ends the walk.
void WalkOldRecipeFile(const OldFileBytes& bytes, uint64_t size, const std::function<void(OldRecipeRecord&&)>& fn,
                       const OldWalkStep& step = {});
// The same over bytes in memory.
std::vector<uint16_t> OldChapterNumbers(std::string_view file);
void WalkOldRecipeFile(std::string_view file, const std::function<void(OldRecipeRecord&&)>& fn);

// Converts "Recipe34.dat" of the context's data folder into "Recipe860.dat"
// when only the old file exists, then builds the master index of the
// collection (which must belong to the same context). Every record gets a
// new identity; chapters keep their recipes through fresh chapter keys, a
// recipe whose chapter number has no chapter record gets one fallback key;
// BMP photos are stored as JPEG. The new file is written under a temporary
// name and renamed when it is whole. The old file stays. False when the new
// file could not be written (reported; nothing is left under its name).
bool UpgradeRecipeFile(Collection& db);

}  // namespace pantrela
