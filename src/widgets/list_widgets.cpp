/*
 * Computes scroll-thumb geometry and selection moves shared by lists. Place turns a content size
 * and scroll position into a thumb's top and height, and PositionFor maps a dragged thumb back to
 * a position. The key helpers return a clamped row index, or nothing. Every product of two sizes
 * is taken in 64 bits before dividing.
 */
#include "widgets/list_widgets.h"

#include <algorithm>
#include <cstdint>

#include "foundation/text.h"
#include "platform/window.h"

namespace pantrela::widgets {

ScrollThumb ScrollThumb::Place(int trackTop, int trackHeight, int total, int visible, int position) {
  ScrollThumb t;
  t.trackTop = trackTop;
  t.trackHeight = std::max(0, trackHeight);
  t.range = std::max(0, total - visible);
  // The thumb gets visible/total of the track: a 200-unit track showing 50 of 400 gives 25. max(1,
  // total) keeps an empty list from dividing by zero.
  const int share = int(int64_t(t.trackHeight) * visible / std::max(1, total));
  t.height = std::min(t.trackHeight, std::max(kMinHeight, share));
  const int travel = t.trackHeight - t.height;
  // The clamped position is spread over the free travel: travel 175, range 350 and position 175
  // put the top 87 below trackTop.
  t.top = trackTop + int(int64_t(travel) * std::clamp(position, 0, t.range) / std::max(1, t.range));
  return t;
}

int ScrollThumb::PositionFor(int y, int grab) const {
  const int travel = std::max(1, trackHeight - height);
  // This inverts Place. The pointer minus the grab offset is clamped to the thumb's free travel,
  // so dragging past either end gives 0 or range.
  const int along = std::clamp(y - grab - trackTop, 0, travel);
  return int(int64_t(along) * range / travel);
}

std::optional<int> NavigationTarget(int virtualKey, int selected, int count, int page) {
  if (count <= 0) return std::nullopt;
  // With no selection (-1), paging counts from row 0, while Up gives -2 and Down gives 0, both
  // clamped into the list.
  const int from = std::max(0, selected);
  int to;
  switch (virtualKey) {
    case platform::kVkUp: to = selected - 1; break;
    case platform::kVkDown: to = selected + 1; break;
    case platform::kVkPrior: to = from - page; break;
    case platform::kVkNext: to = from + page; break;
    case platform::kVkHome: to = 0; break;
    case platform::kVkEnd: to = count - 1; break;
    default: return std::nullopt;
  }
  return std::clamp(to, 0, count - 1);
}

std::optional<int> TypeAheadTarget(int charKey, int count, const std::function<int(int row)>& firstChar) {
  if (charKey <= 0 || charKey > 255 || !textops::IsLetter1252(uint8_t(charKey))) return std::nullopt;
  const uint8_t key = textops::Upper1252(uint8_t(charKey));
  for (int row = 0; row < count; ++row) {
    const int c = firstChar(row);
    // Rows whose first character is 0 or outside a byte never match. Comparing both sides
    // upper-cased makes the search ignore case.
    if (c > 0 && c <= 255 && textops::Upper1252(uint8_t(c)) == key) return row;
  }
  return std::nullopt;
}

int ScrollToShow(int offset, int start, int end, int size) {
  // The item is aligned to the view's top when it starts above it, and to its bottom when it ends
  // below it: offset 10, size 5 and item 16..18 give 13.
  if (start < offset) return start;
  if (end > offset + size) return end - size;
  return offset;
}

}  // namespace pantrela::widgets
