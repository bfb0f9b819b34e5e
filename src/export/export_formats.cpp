/*
 * Maps between export format codes, the entries shown in format choice lists, file extensions and
 * command-line names through the kExportFormats table. List entries are matched to formats by
 * looking for a format's token inside the lowercased entry text.
 */
#include "export/export_formats.h"

#include "foundation/text_list.h"
#include "foundation/text.h"

namespace pantrela {

// Rows are indexed by code elsewhere (kExportFormats[code]), so each row's position must equal its
// code.
const std::array<ExportFormatInfo, kExportFormatCount> kExportFormats = {{
    {kExportOwnText, "Pantrela", "pantrela", "qx", "pantrela"},
    {kExportMealMaster, "Meal-Master", "meal-master", "txt", "meal-master"},
    {kExportMastercook, "Mastercook", "mastercook", "txt", "mastercook"},
    {kExportRecipeMl, "RecipeML", "recipeml", "xml", "recipeml"},
    {kExportMobi, "MOBI (Kindle and other ereaders)", "mobi", "mobi", "mobi"},
    {kExportRecipeIndex, "Recipe Index (Titles Only)", "recipe index", "txt", "recipe-index"},
    {kExportGeneric, "Generic Text", "generic", "txt", "generic"},
    {kExportPdf, "PDF Cookbook", "pdf", "pdf", "pdf"},
}};

std::vector<std::string> SplitBarList(std::string_view list) { return SplitList(list, '|'); }

int FormatCodeOfEntry(std::string_view entry) {
  const std::string lower = textops::Lower1252Text(entry);
  // The first row whose token appears in the lowercased entry wins; 0 is returned when none
  // matches.
  for (const ExportFormatInfo& f : kExportFormats)
    if (lower.find(f.token) != std::string::npos) return f.code;
  return 0;
}

int EntryIndexOfCode(int code, const std::vector<std::string>& entries) {
  // Out-of-range codes and codes whose token is in no entry both select entry 0.
  if (code < 0 || code >= kExportFormatCount) return 0;
  const char* token = kExportFormats[size_t(code)].token;
  for (size_t i = 0; i < entries.size(); ++i)
    if (textops::Lower1252Text(entries[i]).find(token) != std::string::npos) return int(i);
  return 0;
}

std::string ExtensionOfPosition(int position) {
  const std::vector<std::string> exts = SplitList(kFileExtensionList, ',');
  // Positions outside the list give an empty extension.
  if (position < 0 || position >= int(exts.size())) return {};
  return exts[size_t(position)];
}

int FormatCodeOfCliName(std::string_view name) {
  for (const ExportFormatInfo& f : kExportFormats)
    if (name == f.cliName) return f.code;
  return -1;
}

std::string ExportFileName(std::string_view entered, std::string_view ext, std::string_view fallback) {
  std::string name(textops::TrimSpaces(entered));
  if (name.empty()) name = fallback;
  // Only the part after the last dot is replaced: "a.b.txt" with ext "xml" gives "a.b.xml", and
  // "menu" gives "menu.xml".
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "." + std::string(ext);
  return name.substr(0, dot + 1) + std::string(ext);
}

}  // namespace pantrela
