/*
 * Prepares text for a browser and starts outside programs. BrowserArgument trims the text and
 * either passes a local path through or percent-encodes it. OpenWebAddress looks for an opener:
 * xdg-open on the search path, or else a file the user picks. It then hands the argument to
 * StartProgram, which starts the program detached and logs the file, the parameter and the
 * outcome.
 */
#include "foundation/shell.h"

#include <cctype>
#include <vector>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/status_log.h"
#include "foundation/text.h"
#include "platform/process.h"

namespace pantrela {

static bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string EncodeWebAddress(std::string_view a) {
  std::string out;
  out.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    switch (c) {
      // For example, "a%2Fb" keeps its escape, while "100%" and "%zz" become "100%25" and "%25zz".
      case '%':
        // An address copied from a browser is already encoded; its escapes
        // pass through unchanged instead of being encoded twice.
        if (i + 2 < a.size() && IsHex(a[i + 1]) && IsHex(a[i + 2])) out += '%';
        else out += "%25";
        break;
      case ' ': out += "%20"; break;
      case '<': out += "%3C"; break;
      case '>': out += "%3E"; break;
      case '#': out += "%23"; break;
      case '{': out += "%7B"; break;
      case '}': out += "%7D"; break;
      case '|': out += "%7C"; break;
      case '\\': out += "%5C"; break;
      case '^': out += "%5E"; break;
      case '~': out += "%7E"; break;
      case '[': out += "%5B"; break;
      case ']': out += "%5D"; break;
      case '`': out += "%60"; break;
      default: out += c;
    }
  }
  return out;
}

std::string BrowserArgument(std::string_view text) {
  text = textops::TrimWhitespace(text);
  if (text.empty()) return {};
  // A leading '/' or a ':' as the second character marks a local path, which must not be encoded:
  // "/home/a b.pdf" stays as it is, while "x.com/a b" becomes "x.com/a%20b".
  if (text[0] == '/' || (text.size() >= 2 && text[1] == ':')) return std::string(text);
  return EncodeWebAddress(text);
}

void OpenWebAddress(AppContext& ctx, std::string_view text) {
  std::string arg = BrowserArgument(text);
  if (arg.empty()) return;
  std::string opener = platform::FindExecutable("xdg-open");
  if (opener.empty()) {
    std::string folder = "/usr/bin/", name;
    // The user's pick counts only when it names an existing entry that is not a folder; otherwise
    // opener stays empty and the message below is shown.
    if (ctx.dialogs().BrowseFiles("Where is your web browser?", folder, name) && Exists(folder + name) &&
        !IsDirectory(folder + name))
      opener = folder + name;
  }
  if (opener.empty()) {
    ctx.dialogs().Message("Could not locate your web browser?", "OK", 1);
    return;
  }
  StartProgram(ctx.log, opener, arg);
}

bool StartProgram(const StatusLog& log, const std::string& file, const std::string& parameter) {
  log.Log("Open Program (File): " + file);
  log.Log("Open Program (Parameter): " + parameter);
  std::vector<std::string> args;
  if (!parameter.empty()) args.push_back(parameter);
  int rc = platform::StartDetached(file, args);
  if (rc == 0) {
    log.Log("Open Program: Successful");
    return true;
  }
  // A nonzero result is logged with its number and the wording SystemErrorText gives for it.
  log.Log("Open Program: " + Spaced(rc) + " - " + SystemErrorText(rc));
  return false;
}

}  // namespace pantrela
