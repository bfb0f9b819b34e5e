// The preview pages: every finished page of a previewed job stored as a
// small 16-bit bitmap file "Preview0001.bmp", "Preview0002.bmp", ... in the
// data folder, for the viewer to show; deleted when the viewer closes.
#pragma once

#include <string>

#include "foundation/context.h"
#include "platform/image_codec.h"

namespace pantrela {

struct PrintVars;

// data folder + "Preview" + page as "0000" + ".bmp".
std::string PreviewPagePath(const AppContext& ctx, int page);
// The bitmap file of a picture: "BM", file size, two zero words, offset
// 54; a 40-byte header (width, height, 1 plane, 16 bits, no compression,
// pixel byte count, the rest 0); rows bottom-up in 5-5-5, padded to 4.
std::string PreviewBmp(const platform::Image& picture);
// Stores the page just finished (a black 2-pixel frame drawn round it),
// named by pv.pages. False when the file could not be written (reported).
bool SavePreviewPage(AppContext& ctx, PrintVars& pv);
// Plain files in the data folder whose names match "preview*.bmp" in any
// case, counted or deleted.
int CountPreviewPages(const AppContext& ctx);
void DeletePreviewPages(const AppContext& ctx);

}  // namespace pantrela
