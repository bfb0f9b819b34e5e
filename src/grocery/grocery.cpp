/*
 * Keeps the grocery list as a byte image of fixed 200-byte records and rebuilds from it the rows
 * that the current view shows. Records are found by their "GS"/"GE" markers rather than by a
 * 200-byte grid, so damage shifts records without losing them. Each edit first changes the image,
 * then rewrites the file through WriteFile. SortAndSave replaces the image with a sorted copy that
 * has fresh headings, and only after the write succeeds. A failed write reloads the image from
 * disk. Quantity changes try a single-byte in-place write while the file is known to hold exactly
 * the image's bytes.
 */
#include "grocery/grocery.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>

#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "ingredients/ingredient_line.h"
#include "foundation/text.h"

namespace pantrela::grocery {

// Indexed by the View values 0..2.
const char* const kViewNames[3] = {"All Items", "Shopping List", "Search Results"};

namespace {

// A zero-terminated field: at most size - 1 bytes are kept.
void PutField(std::string& rec, size_t off, size_t size, std::string_view text) {
  // Keeps at most size - 1 bytes, so the field's last byte stays zero from the zero-filled record.
  // A 110-byte name in the 104-byte name field keeps 103 bytes.
  const size_t n = std::min(text.size(), size - 1);
  rec.replace(off, n, text.substr(0, n));
}

// The text ends at the first zero byte. A field with no zero byte returns all `size` bytes, which
// is why CheckImage closes such fields on load.
std::string GetField(const ByteImage& image, size_t off, size_t size) {
  std::string s = image.GetBytes(off, size);
  const size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

// Tests only the four marker bytes. The caller must make sure p + kRecordSize fits in the image,
// as the ScanRecords loop does.
bool IsRecordAt(const uint8_t* d, size_t p) {
  return d[p] == 'G' && d[p + 1] == 'S' && d[p + kOffEnd] == 'G' && d[p + kOffEnd + 1] == 'E';
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) { textops::ReplaceAll(s, from, to); }

}  // namespace

// The record starts zero-filled, so every unused field byte is zero. The signed price is stored as
// its unsigned 32-bit pattern and read back with GetI32.
std::string RecordBytes(const Item& item) {
  std::string rec(kRecordSize, '\0');
  rec[0] = 'G';
  rec[1] = 'S';
  PutLE32(reinterpret_cast<uint8_t*>(&rec[kOffEditMark]), item.editMark);
  PutLE32(reinterpret_cast<uint8_t*>(&rec[kOffPrice]), uint32_t(item.price));
  PutField(rec, kOffStore, kStoreField, item.store);
  PutField(rec, kOffLocation, kLocationField, item.location);
  PutField(rec, kOffName, kNameField, item.name);
  rec[kOffType] = char(item.type);
  rec[kOffHit] = char(item.hit);
  rec[kOffQuantity] = char(item.quantity);
  rec[kOffDefault] = char(item.defaultQuantity);
  rec[kOffEnd] = 'G';
  rec[kOffEnd + 1] = 'E';
  return rec;
}

// A heading carries only store, location and the fixed heading text as its name. Its price,
// quantity and edit mark stay zero, so it adds nothing to totals.
std::string HeadingBytes(std::string_view store, std::string_view location) {
  Item h;
  h.type = kTypeHeading;
  h.store = std::string(store);
  h.location = std::string(location);
  h.name = kHeadingText;
  return RecordBytes(h);
}

// Reads the fields at their layout offsets without checking the markers.
Item ReadRecord(const ByteImage& image, size_t offset) {
  Item it;
  it.editMark = image.Get32(offset + kOffEditMark);
  it.price = image.GetI32(offset + kOffPrice);
  it.store = GetField(image, offset + kOffStore, kStoreField);
  it.location = GetField(image, offset + kOffLocation, kLocationField);
  it.name = GetField(image, offset + kOffName, kNameField);
  it.type = image.Get8(offset + kOffType);
  it.hit = image.Get8(offset + kOffHit);
  it.quantity = image.Get8(offset + kOffQuantity);
  it.defaultQuantity = image.Get8(offset + kOffDefault);
  return it;
}

// After a match the scan jumps a whole record, otherwise it moves one byte. A record pushed off
// the grid is still found: with 3 stray bytes at the start, the first record is found at offset 3.
std::vector<size_t> ScanRecords(const ByteImage& image) {
  std::vector<size_t> out;
  const uint8_t* d = image.data();
  const size_t size = image.size();
  if (size < kRecordSize) return out;
  size_t p = 0;
  while (p + kRecordSize <= size) {
    if (IsRecordAt(d, p)) {
      out.push_back(p);
      p += kRecordSize;
    } else {
      ++p;
    }
  }
  return out;
}

// Folds case with the Windows-1252 rules, so "Main"/"Dairy" and "MAIN"/"dairy" both give "main -
// dairy" and fall into one group.
std::string GroupKey(std::string_view store, std::string_view location) {
  return textops::Lower1252Text(std::string(store) + " - " + std::string(location));
}

std::string StoreAndLocation(std::string_view store, std::string_view location) {
  if (store.empty()) return std::string(location);
  if (location.empty()) return std::string(store);
  return std::string(store) + ": " + std::string(location);
}

// The zero separators make a shorter name sort before a longer name it begins: "ab\0..." comes
// before "abc...". Quantity sorts highest first because it is stored as 255 - quantity: 10 gives
// "245", ahead of 5, which gives "250". Prices use a fixed 8-digit width so string order is
// numeric order. Any other order value, the location order, pads store and location to 40 bytes
// each, which fits the 39-byte fields. The whole key is lower-cased, so every order ignores case.
std::string SortKey(const ByteImage& image, size_t offset, int order) {
  const Item it = ReadRecord(image, offset);
  std::string key;
  const std::string tail = it.name + '\0' + it.store + '\0' + it.location;
  switch (order) {
    case kByName: key = tail; break;
    case kByQuantity: key = Format(255 - it.quantity, "000") + tail; break;
    case kByPrice: key = Format(it.price, "00000000") + tail; break;
    default:
      key.assign(80, ' ');
      key.replace(0, std::min<size_t>(it.store.size(), 40), it.store.substr(0, 40));
      key.replace(40, std::min<size_t>(it.location.size(), 40), it.location.substr(0, 40));
      key += it.name;
  }
  textops::LowerInPlace(key);
  return key;
}

// Only item records are kept, so old headings and deleted records vanish. The stable sort keeps
// the file order of equal keys.
std::string SortedFile(const ByteImage& image, int order) {
  struct Entry {
    std::string key;
    size_t offset;
  };
  std::vector<Entry> items;
  for (size_t p : ScanRecords(image))
    if (image.Get8(p + kOffType) == kTypeItem) items.push_back({SortKey(image, p, order), p});
  std::stable_sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string out;
  // Reserves room for a heading before every item, the largest possible output.
  out.reserve(items.size() * kRecordSize * 2);
  std::string prevStore, prevLocation;
  bool first = true;
  for (const Entry& e : items) {
    const Item it = ReadRecord(image, e.offset);
    const std::string store = textops::Lower1252Text(it.store), location = textops::Lower1252Text(it.location);
    // A new group starts when store or location changes, compared without case. The heading takes
    // the spelling of the group's first item.
    if (first || store != prevStore || location != prevLocation) out += HeadingBytes(it.store, it.location);
    first = false;
    prevStore = store;
    prevLocation = location;
    // Copies the record's original bytes, so edit mark, hit and quantity survive the sort
    // unchanged.
    out.append(image.view().substr(e.offset, kRecordSize));
  }
  return out;
}

// Keeps only digits and dots: "$3.50" becomes "3.50", rounded to 350 cents. The negated test also
// returns 0 for a zero, negative or NaN result.
int32_t ParsePrice(std::string_view text) {
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  const double cents = std::nearbyint(100.0 * Val(kept));
  if (!(cents > 0)) return 0;
  return cents > kMaxPrice ? kMaxPrice : int32_t(cents);
}

// "300" gives 255 and a negative number gives 0.
uint8_t ParseQuantity(std::string_view text) {
  const int32_t n = LeadingInteger(text);
  return uint8_t(std::clamp(n, 0, 255));
}

std::string PriceText(int32_t cents) { return Format(cents / 100.0, "0.00"); }

// The steps run in order on one lower-cased, space-free text. "Phillo dough" goes through
// "phillodough" and "philodough" to "filodough". Each ReplaceAll is a single pass, so "lll"
// becomes "ll", not "l". A final "mb" loses its "b": "lamb" becomes "lam".
std::string GroceryKey(std::string_view text) {
  std::string k = textops::Lower1252Text(text);
  textops::RemoveChar(k, ' ');
  ReplaceAll(k, "cc", "c");
  ReplaceAll(k, "ll", "l");
  ReplaceAll(k, "bb", "b");
  ReplaceAll(k, "pp", "p");
  if (textops::EndsWith(k, "mb")) k.pop_back();
  if (k.rfind("wh", 0) == 0) k.replace(0, 2, "w");
  if (textops::EndsWith(k, "ley")) k.replace(k.size() - 3, 3, "ly");
  ReplaceAll(k, "ph", "f");
  ReplaceAll(k, "ck", "k");
  return k;
}

// Reads the old layout: a length byte at 0 followed by up to 25 name bytes, a length byte at 26
// with up to 15 store bytes, one at 42 with up to 15 location bytes, quantity at 58, default at 59
// and a 16-bit price at 60. A trailing piece shorter than 100 bytes is ignored.
std::string UpgradedRecords(std::string_view old) {
  std::string out;
  const ByteImage img(old);
  // The length byte is capped at the field's maximum: a length of 200 in the name field reads 25
  // bytes.
  auto counted = [&](size_t off, size_t max) {
    const size_t n = std::min<size_t>(img.Get8(off), max);
    return img.GetBytes(off + 1, n);
  };
  for (size_t i = 0; (i + 1) * 100 <= old.size(); ++i) {
    const size_t p = i * 100;
    Item it;
    // The edit mark is set to the old record's one-based position.
    it.editMark = uint32_t(i + 1);
    it.name = counted(p, 25);
    it.store = counted(p + 26, 15);
    it.location = counted(p + 42, 15);
    it.quantity = img.Get8(p + 58);
    it.defaultQuantity = img.Get8(p + 59);
    it.price = img.Get16(p + 60);
    // The zero terminator ends a name at the first zero byte.
    for (std::string* s : {&it.name, &it.store, &it.location})
      if (size_t z = s->find('\0'); z != std::string::npos) s->resize(z);
    out += RecordBytes(it);
  }
  return out;
}

// Accepted records never overlap, so their count times 200 equals the image size only when every
// byte belongs to a record. Otherwise the image is rebuilt from them in scan order.
bool KeepWholeRecords(ByteImage& image) {
  const std::vector<size_t> recs = ScanRecords(image);
  if (image.size() == recs.size() * kRecordSize) return false;
  std::string sound;
  sound.reserve(recs.size() * kRecordSize);
  for (size_t p : recs) sound.append(image.view().substr(p, kRecordSize));
  image = ByteImage(sound);
  return true;
}

// ---- The list ----

int GroceryList::Order() const { return std::clamp(ctx_.settings.grocery_sort, 0, 3); }

// The image is reset first, so a missing or unreadable file leaves an empty list.
void GroceryList::Load() {
  std::string bytes;
  image = ByteImage();
  const bool read = ReadWholeFile(ctx_.files.grocery, bytes);
  if (read) image = ByteImage(bytes);
  // The file is taken as the image's twin only when it was read whole on the grid and CheckImage
  // changed nothing. If CheckImage closed a field, the image differs from the disk.
  diskMatches_ = read && bytes.size() % kRecordSize == 0;
  if (read && !CheckImage()) diskMatches_ = false;
  BuildRows();
}

// Logs the stretches the record scan steps over and closes text fields that
// run to their end without a zero, so nothing damaged is written back.
bool GroceryList::CheckImage() {
  bool sound = true;
  size_t expected = 0, stretches = 0, skipped = 0;
  // Logs each of the first ten skipped stretches. Any stretches beyond that are counted and summed
  // in one final line.
  auto damaged = [&](size_t from, size_t to) {
    sound = false;
    ++stretches;
    skipped += to - from;
    if (stretches <= 10)
      ctx_.Log("Load Groceries: " + Plain(int64_t(to - from)) + " bytes at offset " + Plain(int64_t(from)) +
               " are not a whole record and were skipped");
  };
  const std::vector<size_t> recs = ScanRecords(image);
  for (size_t p : recs) {
    // A gap between the end of one record and the next is skipped data. Records at 0 and 205 give
    // a 5-byte stretch at offset 200.
    if (p != expected) damaged(expected, p);
    expected = p + kRecordSize;
    for (const auto& [off, size] : {std::pair{kOffStore, kStoreField}, std::pair{kOffLocation, kLocationField},
                                    std::pair{kOffName, kNameField}}) {
      if (image.view().substr(p + off, size).find('\0') != std::string_view::npos) continue;
      // Putting a zero in the field's last byte cuts the text to size - 1 characters.
      image.Set8(p + off + size - 1, 0);
      sound = false;
      ctx_.Log("Load Groceries: the record at offset " + Plain(int64_t(p)) +
               " has a text without its end; cut to " + Plain(int64_t(size - 1)) + " characters");
    }
  }
  // Bytes after the last record, such as a torn end, count as one more stretch.
  if (expected < image.size()) damaged(expected, image.size());
  if (stretches > 10)
    ctx_.Log("Load Groceries: " + Plain(int64_t(skipped)) + " damaged bytes in " + Plain(int64_t(stretches)) +
             " places were skipped");
  return sound;
}

void GroceryList::Release() {
  image.Free();
  rows.clear();
  searchText.clear();
  itemCount = total = 0;
  first = selected = 0;
}

// The total covers every item in the file, whatever the view. In the All view, headings become
// rows only in location order. The shopping view lists quantities above 0, and the search view
// lists hits.
void GroceryList::BuildRows() {
  rows.clear();
  itemCount = total = 0;
  const int order = Order();
  const std::vector<size_t> recs = ScanRecords(image);
  std::string prevKey;
  bool havePrev = false;
  for (size_t i = 0; i < recs.size(); ++i) {
    const size_t p = recs[i];
    const uint8_t type = image.Get8(p + kOffType);
    if (type == kTypeDeleted) continue;
    if (type == kTypeItem) total += int64_t(image.Get8(p + kOffQuantity)) * image.GetI32(p + kOffPrice);
    if (view == kViewAll) {
      if (type == kTypeItem || (type == kTypeHeading && order == kByLocation)) rows.push_back(p);
      if (type == kTypeItem) ++itemCount;
      continue;
    }
    if (type != kTypeItem) continue;
    const bool listed = view == kViewShopping ? image.Get8(p + kOffQuantity) > 0 : image.Get8(p + kOffHit) > 0;
    if (!listed) continue;
    if (order == kByLocation) {
      const std::string key = GroupKey(GetField(image, p + kOffStore, kStoreField),
                                       GetField(image, p + kOffLocation, kLocationField));
      // Inserts a heading once per run of listed items that share a group key. It searches
      // backwards for the nearest heading of that group, and adds no heading row if none is found.
      if (!havePrev || key != prevKey) {
        // The nearest heading of this group before the item.
        for (size_t j = i; j-- > 0;) {
          const size_t h = recs[j];
          if (image.Get8(h + kOffType) == kTypeHeading &&
              GroupKey(GetField(image, h + kOffStore, kStoreField),
                       GetField(image, h + kOffLocation, kLocationField)) == key) {
            rows.push_back(h);
            break;
          }
        }
      }
      prevKey = key;
      havePrev = true;
    }
    rows.push_back(p);
    ++itemCount;
  }
  // Keeps selection and scroll inside the new row count, or sets both to 0 when the view is empty.
  const int n = int(rows.size());
  selected = n == 0 ? 0 : std::clamp(selected, 0, n - 1);
  first = n == 0 ? 0 : std::clamp(first, 0, n - 1);
}

size_t GroceryList::RowOffset(int row) const {
  return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : std::string::npos;
}

bool GroceryList::IsHeadingRow(int row) const {
  const size_t p = RowOffset(row);
  return p != std::string::npos && image.Get8(p + kOffType) == kTypeHeading;
}

// The twin flag is cleared before writing, so a failed write leaves it false. errno is captured
// before the report runs other calls. The reload then replaces the image, so any offsets held by
// the caller are stale after false.
bool GroceryList::WriteFile(const std::string& bytes) {
  diskMatches_ = false;
  if (WriteFileAtomic(ctx_.files.grocery, bytes)) {
    diskMatches_ = true;
    return true;
  }
  const int err = errno;
  ReportWriteFailure(ctx_, ctx_.files.grocery, err);
  // What the disk holds is what the list shows.
  Load();
  return false;
}

bool GroceryList::SaveImage() {
  // Only the records the scan accepts are written: damaged stretches and a
  // torn end are dropped, and a record that damage moved off the 200-byte
  // grid keeps its place in the list instead of being cut in two.
  // The rows keep their places: the same records in the same order.
  if (KeepWholeRecords(image)) BuildRows();
  return WriteFile(std::string(image.view()));
}

// The sorted bytes replace the image only after they are written. On failure WriteFile has already
// reloaded the image from disk.
bool GroceryList::SortAndSave(int order) {
  ProgressScope progress(ctx_);
  progress.Update("Sorting Groceries", "", 0, 1);
  std::string bytes = SortedFile(image, order);
  progress.Update("Saving Grocery Data", "", 1, 1);
  const bool ok = WriteFile(bytes);
  progress.Close();
  if (!ok) return false;
  image = ByteImage(bytes);
  BuildRows();
  return true;
}

namespace {
// Zeroing every mark before an edit leaves kEditMark on the edited record only, which
// RowWithEditMark then finds after the sort.
void ClearEditMarks(ByteImage& image) {
  for (size_t p : ScanRecords(image)) image.Set32(p + kOffEditMark, 0);
}
}  // namespace

// Damaged bytes are dropped first so the new record directly follows the last whole record. The
// view switches to All so the new item is a row that can be selected. On failure the old view is
// restored and rows are rebuilt from the reloaded image.
bool GroceryList::AddItem(const Item& values) {
  Item it = values;
  it.editMark = kEditMark;
  it.type = kTypeItem;
  it.hit = 0;
  it.quantity = values.quantity;
  ClearEditMarks(image);
  KeepWholeRecords(image);
  image.Append(RecordBytes(it));
  const int before = view;
  view = kViewAll;
  if (!SortAndSave(Order())) {
    view = before;
    BuildRows();
    return false;
  }
  SelectRow(RowWithEditMark());
  return true;
}

// Keeps type, hit and quantity from the stored record and replaces only the edited fields.
bool GroceryList::UpdateItem(size_t offset, const Item& values) {
  if (!image.InRange(offset, kRecordSize)) return false;
  Item it = ReadRecord(image, offset);
  it.name = values.name;
  it.store = values.store;
  it.location = values.location;
  it.price = values.price;
  it.defaultQuantity = values.defaultQuantity;
  it.editMark = kEditMark;
  ClearEditMarks(image);
  image.PutBytes(offset, RecordBytes(it));
  if (!SortAndSave(Order())) return false;
  SelectRow(RowWithEditMark());
  return true;
}

// Groups are matched on trimmed, case-folded store and location, so " Main " matches "main".
// Headings are renamed too, because the scan includes them.
bool GroceryList::RenameLocation(size_t headingOffset, std::string store, std::string location) {
  if (!image.InRange(headingOffset, kRecordSize)) return false;
  store = textops::TrimSpaces(store);
  location = textops::TrimSpaces(location);
  const Item h = ReadRecord(image, headingOffset);
  const std::string key = GroupKey(textops::TrimSpaces(h.store), textops::TrimSpaces(h.location));
  ClearEditMarks(image);
  for (size_t p : ScanRecords(image)) {
    const Item it = ReadRecord(image, p);
    if (GroupKey(textops::TrimSpaces(it.store), textops::TrimSpaces(it.location)) != key) continue;
    // Store and location are adjacent (10 + 40 = 50), so one fill clears both before the shorter
    // new texts are written.
    image.Fill(p + kOffStore, kStoreField + kLocationField, 0);
    image.PutBytes(p + kOffStore, store.substr(0, kStoreField - 1));
    image.PutBytes(p + kOffLocation, location.substr(0, kLocationField - 1));
  }
  if (!SortAndSave(Order())) return false;
  // Outside location order headings are not rows, so HeadingRow gives -1 and the selection stays
  // as it is.
  SelectRow(HeadingRow(GroupKey(store, location)));
  return true;
}

// The record is only marked deleted. SortedFile then leaves it out of the rewritten file.
bool GroceryList::DeleteItem(size_t offset) {
  if (!image.InRange(offset, kRecordSize)) return false;
  image.Set8(offset + kOffType, kTypeDeleted);
  return SortAndSave(Order());
}

// Unlike RenameLocation, this matches on the stored texts untrimmed and only case-folded.
bool GroceryList::DeleteLocation(size_t headingOffset) {
  if (!image.InRange(headingOffset, kRecordSize)) return false;
  const Item h = ReadRecord(image, headingOffset);
  const std::string key = GroupKey(h.store, h.location);
  for (size_t p : ScanRecords(image)) {
    const Item it = ReadRecord(image, p);
    if (GroupKey(it.store, it.location) == key) image.Set8(p + kOffType, kTypeDeleted);
  }
  return SortAndSave(Order());
}

// Works only while the file is the image's twin and has the same size, so the offset names the
// same byte on disk.
GroceryList::InPlace GroceryList::WriteByteInPlace(size_t offset) {
  if (!diskMatches_ || !Exists(ctx_.files.grocery)) return InPlace::kNotPossible;
  File f = File::Open(OpenMode::Update, ctx_.files.grocery);
  if (!f.valid() || f.Size() != image.size()) return InPlace::kNotPossible;
  f.Seek(offset);
  const std::string old = f.ReadBytes(1);
  f.Seek(offset);
  // Success leaves the twin flag true, because file and image still agree.
  if (f.Write(image.data() + offset, 1) == 1 && f.Sync()) return InPlace::kDone;
  const int err = f.lastError();
  // A byte that was written but not synced is put back, so the file keeps
  // the value the failure report leaves in place.
  f.Seek(offset);
  if (old.size() == 1) (void)f.Write(old.data(), 1);
  f.Close();
  ReportWriteFailure(ctx_, ctx_.files.grocery, err);
  Load();
  return InPlace::kFailed;
}

// Only item records take a quantity. A value such as 300 is stored as 255.
bool GroceryList::SetQuantity(size_t offset, int quantity) {
  if (!image.InRange(offset, kRecordSize) || image.Get8(offset + kOffType) != kTypeItem) return false;
  image.Set8(offset + kOffQuantity, uint8_t(std::clamp(quantity, 0, 255)));
  // A quantity is one byte: when the file is the image's twin it is written
  // in place (a single-byte write cannot tear), else the file is rewritten.
  const InPlace done = WriteByteInPlace(offset + kOffQuantity);
  // kFailed means the image was already reloaded from disk. kNotPossible falls back to rewriting
  // the whole file.
  if (done == InPlace::kFailed) return false;
  if (done == InPlace::kNotPossible && !SaveImage()) return false;
  const int keepFirst = first, keepSelected = selected;
  // The shopping view can gain or lose this row, so rows are rebuilt. The previous scroll and
  // selection are kept where they still fit.
  BuildRows();
  first = std::min(keepFirst, std::max(0, int(rows.size()) - 1));
  selected = std::min(keepSelected, std::max(0, int(rows.size()) - 1));
  return true;
}

bool GroceryList::ChangeQuantity(size_t offset, int delta) {
  // Reads the current byte, so 0 with a delta of -1 asks for -1, which SetQuantity clamps to 0.
  return SetQuantity(offset, int(image.Get8(offset + kOffQuantity)) + delta);
}

bool GroceryList::NewList() {
  // The first pass zeroes every record, headings included. The second gives each item its default.
  for (size_t p : ScanRecords(image)) image.Set8(p + kOffQuantity, 0);
  for (size_t p : ScanRecords(image))
    if (image.Get8(p + kOffType) == kTypeItem) image.Set8(p + kOffQuantity, image.Get8(p + kOffDefault));
  if (!SaveImage()) return false;
  view = kViewShopping;
  first = selected = 0;
  BuildRows();
  return true;
}

bool GroceryList::Search(const std::string& text) {
  // An empty key, such as from "   ", marks no hits. A hit is any name whose key contains the
  // search key, so "filo" finds "Phillo dough".
  const std::string key = GroceryKey(textops::TrimSpaces(text));
  for (size_t p : ScanRecords(image)) {
    const bool hit = image.Get8(p + kOffType) == kTypeItem && !key.empty() &&
                     GroceryKey(GetField(image, p + kOffName, kNameField)).find(key) != std::string::npos;
    image.Set8(p + kOffHit, hit ? 1 : 0);
  }
  // The hit bytes are part of the records, so the search is saved to the file.
  if (!SaveImage()) return false;
  searchText = textops::TrimSpaces(text);
  view = kViewSearch;
  first = selected = 0;
  BuildRows();
  return true;
}

int GroceryList::RowWithEditMark() const {
  for (size_t i = 0; i < rows.size(); ++i)
    if (image.Get32(rows[i] + kOffEditMark) == kEditMark) return int(i);
  return -1;
}

int GroceryList::HeadingRow(const std::string& key) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    const Item it = ReadRecord(image, rows[i]);
    if (it.type == kTypeHeading && GroupKey(it.store, it.location) == key) return int(i);
  }
  return -1;
}

int GroceryList::NextHeadingRow(int from, int direction) const {
  for (int r = from + direction; r >= 0 && r < int(rows.size()); r += direction)
    if (IsHeadingRow(r)) return r;
  return -1;
}

// A negative row is ignored. The view scrolls to two rows above the selection: row 10 shows from
// row 8.
void GroceryList::SelectRow(int row) {
  if (row < 0) return;
  selected = row;
  first = std::max(0, row - 2);
}

// ---- Forms ----

void GroceryList::EditItem(bool isNew) {
  Dialogs& d = ctx_.dialogs();
  if (!isNew && rows.empty()) {
    d.Message("There are no grocery items", "OK", 1);
    return;
  }
  if (!isNew && IsHeadingRow(selected)) {
    EditLocation();
    return;
  }
  Item it;
  if (!isNew) it = RowItem(selected);
  std::vector<FormField> fields(5);
  fields[0].text = it.name;
  fields[1].text = it.store;
  fields[2].text = it.location;
  fields[3].text = PriceText(it.price);
  fields[4].text = Fmt(it.defaultQuantity);
  // The limits stay within the record fields: 79 of 103 name bytes, and 39 bytes each for store
  // and location.
  const int maxima[5] = {79, 39, 39, 6, 3};
  for (int i = 0; i < 5; ++i) fields[size_t(i)].maxChars = maxima[i];
  if (d.Form(isNew ? "Add Grocery Item" : "Edit Grocery Item", "Item|Store|Location|Price|Default Quantity", 1,
             "OK|Cancel", 140, fields) != 1)
    return;
  // Guarantees the five indices even if the form returned fewer fields.
  fields.resize(5);
  Item values = it;
  values.name = textops::TrimSpaces(fields[0].text);
  values.store = textops::TrimSpaces(fields[1].text);
  values.location = textops::TrimSpaces(fields[2].text);
  // The name is checked after trimming, so a name of blanks only is refused.
  if (values.name.empty()) {
    d.Message("Every grocery item must have a name.", "OK", 1);
    return;
  }
  values.price = ParsePrice(fields[3].text);
  values.defaultQuantity = ParseQuantity(fields[4].text);
  // A new item starts off the shopping list.
  if (isNew) {
    values.quantity = 0;
    AddItem(values);
  } else {
    UpdateItem(RowOffset(selected), values);
  }
}

void GroceryList::EditLocation() {
  // npos means no selected row, so nothing is edited.
  const size_t h = RowOffset(selected);
  if (h == std::string::npos) return;
  const Item heading = ReadRecord(image, h);
  std::vector<FormField> fields(2);
  fields[0].text = heading.store;
  fields[1].text = heading.location;
  fields[0].maxChars = fields[1].maxChars = 39;
  if (ctx_.dialogs().Form("Edit Location|All items in this group will use the new location", "Store|Location", 1,
                         "OK|Cancel", 139, fields) != 1)
    return;
  fields.resize(2);
  RenameLocation(h, fields[0].text, fields[1].text);
}

void GroceryList::DeleteRow() {
  Dialogs& d = ctx_.dialogs();
  if (rows.empty()) {
    d.Message("There are no grocery items", "OK", 1);
    return;
  }
  // Headings ask to delete the whole group, items only themselves.
  const size_t p = RowOffset(selected);
  if (IsHeadingRow(selected)) {
    if (d.Message("Delete Location|Do you want to delete all items in the selected location?", "OK|Cancel", 1) == 1)
      DeleteLocation(p);
  } else if (d.Message("Delete Item|Do you want to delete the selected grocery item?", "OK|Cancel", 1) == 1) {
    DeleteItem(p);
  }
}

void GroceryList::AskNewList() {
  if (ctx_.dialogs().Message("Are you sure you want to|start a new shopping list?", "OK|Cancel", 1) == 1) NewList();
}

void GroceryList::AskFind() {
  std::vector<FormField> fields(1);
  if (ctx_.dialogs().Form("Find", "", 1, "OK|Cancel", 40, fields) != 1) return;
  fields.resize(1);
  Search(fields[0].text);
}

// Runs only when the new file is absent and the old path is an existing regular file. The old file
// is read but left in place. The upgraded records are sorted and written through a fresh list, so
// the new file gets headings.
bool UpgradeGroceryFile(AppContext& ctx) {
  const std::string oldPath = ctx.files.dataFolder + "Grocer30.dat";
  if (Exists(ctx.files.grocery) || !Exists(oldPath) || IsDirectory(oldPath)) return false;
  std::string old;
  if (!ReadWholeFile(oldPath, old)) return false;
  GroceryList list(ctx);
  list.image = ByteImage(UpgradedRecords(old));
  return list.SortAndSave(list.Order());
}

}  // namespace pantrela::grocery
