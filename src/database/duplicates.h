// Locating duplicate recipes: a fingerprint of every recipe and information
// text from a scan of the recipe file, the pairs whose fingerprints agree,
// the review of the pairs (the comparison screen, or the companion) and the
// deletion of the records marked in it, followed by the clean-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/collection.h"

namespace pantrela {

class ProgressScope;

inline constexpr const char* kRecipeFileEmpty = "The recipe file appears to be empty?";
inline constexpr const char* kNoDuplicatesFound = "No Duplicate Recipes Were Found";
inline constexpr const char* kCollectingStatistics = "Collecting Recipe Statistics";
inline constexpr const char* kPressSpaceToAbort = "Press Space Bar to Abort";
inline constexpr const char* kLocatingDuplicates = "Locating Duplicate Recipes";

// The three CRC-32 values of a record's normalised text, its file offset and
// its size (ingredients + directions + photo lengths).
struct Fingerprint {
  uint32_t a = 0, b = 0, c = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Two records that agree: the left one comes first in the recipe file.
struct DuplicatePair {
  uint64_t left = 0, right = 0;
  bool markLeft = false, markRight = false;
};

// The text a fingerprint is taken of: words split at spaces and CRs, only
// their letters kept (A-Z lowered), a final "s" dropped, unit and filler
// words skipped, vowels (y included) removed, the rest joined.
std::string NormaliseForFingerprint(std::string_view text);
// True for the unit and filler words the normalising skips.
bool IsFingerprintStopWord(std::string_view word);
// A, B and C of a normalised text (offset and size left 0): the CRC of the
// first 140 bytes, of the last 140, and of 140 from the first "t" (else
// "m", else "s") at or after 30% of the text; C is 0 when none is there.
Fingerprint FingerprintOfText(std::string_view normalised);
// The fingerprint of a record, or false when it has none: not a recipe or
// information text, both texts empty, or nothing left once normalised.
bool FingerprintOfRecord(const CurrentRecord& record, uint64_t offset, Fingerprint& out);

// True when two fingerprints make a pair: at least two of "A equal",
// "B equal", "C equal and not 0".
bool FingerprintsAgree(const Fingerprint& x, const Fingerprint& y);

// Scans the recipe file from its start ("Collecting Recipe Statistics" /
// "Press Space Bar to Abort"); damaged records are skipped. False when the
// space bar or closing the program abandoned it.
bool CollectFingerprints(AppContext& ctx, ProgressScope& progress, std::vector<Fingerprint>& out);

// The pairs of agreeing fingerprints in the order of comparing each with
// every later one, the smaller record of each marked (the later one when
// both are as large). Only records sharing a value are compared. With a
// progress ("Locating Duplicate Recipes", count + " duplicates"), false
// when it was abandoned (no pairs then).
bool PairDuplicates(const std::vector<Fingerprint>& prints, std::vector<DuplicatePair>& pairs,
                    ProgressScope* progress = nullptr);

// The number of distinct records marked in the pairs.
size_t CountMarkedRecords(const std::vector<DuplicatePair>& pairs);

// Reviews the pairs (marks may change) and answers how many records to
// delete; 0 leaves everything as it is.
using DuplicateReview = std::function<int(std::vector<DuplicatePair>& pairs)>;

enum class DuplicateOutcome { kEmptyFile, kAbandoned, kNone, kKept, kDeleted, kFailed };

// "Locate duplicate recipes": the scan, the pairs, the review, and the
// deletion of the marked records with the clean-up. The messages go
// through the collection's dialogs.
DuplicateOutcome LocateDuplicateRecipes(Collection& collection, const DuplicateReview& review);

// Marks every record marked in the pairs deleted (index and recipe file),
// saves the index and cleans up. False when a write failed (reported; the
// collection is then as it was).
bool DeleteMarkedDuplicates(Collection& collection, const std::vector<DuplicatePair>& pairs);

// A record of a pair as the review shows it, read from its offset (empty
// when the bytes there are not a record).
CurrentRecord LoadDuplicateRecord(Collection& collection, uint64_t offset);

}  // namespace pantrela
