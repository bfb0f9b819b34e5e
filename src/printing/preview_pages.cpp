/*
 * Writes each finished preview page as a bitmap file in the data folder, and later counts or
 * removes those files. SavePreviewPage frames the page surface, encodes it with PreviewBmp and
 * writes it atomically under the name PreviewPagePath gives for pv.pages. CountPreviewPages and
 * DeletePreviewPages both walk the folder through ForEachPreviewFile, which matches names without
 * regard to case and reports each entry's kind as lstat sees it.
 */
#include "printing/preview_pages.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

#include "database/photo.h"
#include "foundation/bytes.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "platform/image_surface.h"
#include "printing/print_engine.h"

namespace pantrela {

namespace {

bool IsPreviewName(const char* name) {
  const size_t n = strlen(name);
  // At least 11 bytes, so that "preview" (7) and ".bmp" (4) cannot overlap; "Preview.bmp" passes,
  // "preview.bm" does not.
  return n >= 11 && strncasecmp(name, "preview", 7) == 0 && strcasecmp(name + n - 4, ".bmp") == 0;
}

// Names of the preview files; links and folders are never taken for pages.
template <class Each>
void ForEachPreviewFile(const AppContext& ctx, Each each) {
  // Paths are built by plain concatenation, so dataFolder has to end with a separator.
  const std::string folder = ctx.files.dataFolder;
  DIR* d = opendir(folder.c_str());
  // A missing or unreadable folder gives no callbacks, so counting returns 0 and deleting does
  // nothing.
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!IsPreviewName(e->d_name)) continue;
    struct stat st;
    const std::string path = folder + e->d_name;
    // lstat, not stat, so a symbolic link is reported as a link rather than as the file it points
    // to; entries that fail lstat are skipped.
    if (lstat(path.c_str(), &st) == 0) each(path, S_ISREG(st.st_mode), S_ISLNK(st.st_mode));
  }
  closedir(d);
}

}  // namespace

std::string PreviewPagePath(const AppContext& ctx, int page) {
  return ctx.files.dataFolder + "Preview" + Format(page, "0000") + ".bmp";
}

std::string PreviewBmp(const platform::Image& picture) { return BitmapToBmp(picture, true); }

bool SavePreviewPage(AppContext& ctx, PrintVars& pv) {
  ctx.Log("Save Preview Size: " + Fmt(pv.previewWidth) + " x " + Fmt(pv.previewHeight));
  cairo_t* cr = pv.target;
  // The frame is drawn in device pixels with no clip, inside save/restore, so the page's scale and
  // clip are back in place afterwards. A 2-pixel line centred on a rectangle inset by 1 covers the
  // outermost two pixels.
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, 1, 1, pv.previewWidth - 2, pv.previewHeight - 2);
  cairo_stroke(cr);
  cairo_restore(cr);
  // Flushed before the pixels are read, so all pending drawing is in the image.
  cairo_surface_flush(pv.surface);
  const std::string bmp = PreviewBmp(platform::SurfaceToImage(pv.surface));
  const std::string path = PreviewPagePath(ctx, pv.pages);
  // An empty encoding counts as a failure just as a failed write does.
  if (bmp.empty() || !WriteFileAtomic(path, bmp)) {
    ReportWriteFailure(ctx, path, errno);
    return false;
  }
  return true;
}

int CountPreviewPages(const AppContext& ctx) {
  int n = 0;
  // Only regular files count; matching links are left out.
  ForEachPreviewFile(ctx, [&](const std::string&, bool regular, bool) { n += regular ? 1 : 0; });
  return n;
}

void DeletePreviewPages(const AppContext& ctx) {
  ForEachPreviewFile(ctx, [&](const std::string& path, bool regular, bool link) {
    // Links are deleted as well as regular files; folders and other kinds are left alone.
    if (regular || link) DeleteFile(path);
  });
}

}  // namespace pantrela
