/*
 * Lists the family names of the scalable fonts known to fontconfig, sorted and without duplicates.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace pantrela::platform {

std::vector<std::string> InstalledFontFamilies(size_t limit) {
  std::vector<std::string> out;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  // The pattern limits the list to scalable fonts, and the object set fetches only the family
  // names.
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      FcChar8* family = nullptr;
      // The first family name of a font is its own; the rest are aliases.
      if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
      std::string name = reinterpret_cast<const char*>(family);
      if (!name.empty() && name[0] != '@') out.push_back(std::move(name));
    }
    FcFontSetDestroy(fs);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  // Sorting first lets unique remove the repeats from several fonts of one family. The limit then
  // keeps the alphabetically first names.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace pantrela::platform
