/*
 * Fetches one web address into memory with libcurl and writes it to the target file only after a
 * complete, successful answer. Receive collects the body under the size cap, and Progress feeds
 * the progress window and aborts when the user stops; both share one Transfer record. An optional
 * gate, set through SetDownloadGate, can refuse an address before libcurl is touched.
 */
#include "web/download.h"

#include <curl/curl.h>

#include <cerrno>

#include "foundation/context.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/progress.h"
#include "foundation/shell.h"

namespace pantrela {

const char* const kBrowserUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36";

namespace {

// State shared by both callbacks for one transfer; afterwards its flags tell why libcurl failed.
struct Transfer {
  std::string body;
  uint64_t maxBytes = 0;
  bool overLimit = false;
  ProgressScope* progress = nullptr;
  std::string caption;
  bool stopped = false;
};

size_t Receive(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->maxBytes) {
    t->overLimit = true;
    return 0;  // ends the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

// A nonzero return aborts the transfer. The total is passed as 0 while the server has announced
// none.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->progress) return 0;
  t->progress->Update(t->caption, "", double(now), double(total > 0 ? total : 0));
  if (t->progress->Stop()) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

// A function-local static, so the gate exists before any caller sets or reads it.
std::function<bool(const std::string&)>& Gate() {
  static std::function<bool(const std::string&)> gate;
  return gate;
}

// curl_global_init runs once, on first use, through the static's initialiser.
void CurlOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

}  // namespace

void SetDownloadGate(std::function<bool(const std::string& address)> gate) { Gate() = std::move(gate); }

int DownloadFile(AppContext& ctx, const std::string& caption, const std::string& address, const std::string& path,
                 std::string* why, const DownloadLimits& limits) {
  // An empty address returns before anything is logged or deleted.
  if (address.empty()) return 0;
  CurlOnce();
  ProgressScope progress(ctx);
  progress.Update(caption, "", 0, 100);
  ctx.Log("\r\nURL: " + address);
  ctx.Log("Local Path: " + path + "\r\n");
  // There is no download cache to clear: every request asks for a fresh
  // copy instead (no-cache), which is what clearing the entry was for.
  ctx.Log("DeleteURLCacheEntry: 1 - " + SystemErrorText(0));
  // What an earlier download left must not pass for this one.
  DeleteFile(path);

  Transfer t;
  t.maxBytes = limits.maxBytes;
  t.progress = &progress;
  t.caption = caption;
  int code = 0;
  std::string reason;
  // A refused address reports the host-lookup error code, so callers handle it like an unreachable
  // one.
  const bool refused = Gate() && !Gate()(address);
  CURL* curl = refused ? nullptr : curl_easy_init();
  if (refused) {
    code = CURLE_COULDNT_RESOLVE_HOST;
    reason = "not fetched: outside the allowed network";
  } else if (!curl) {
    code = CURLE_FAILED_INIT;
    reason = "libcurl could not start";
  } else {
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Accept: text/html,application/xhtml+xml,image/*,*/*;q=0.8");
    headers = curl_slist_append(headers, "Accept-Language: en-US,en;q=0.9");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Redirects stay on http and https, and an address without a scheme is read as http.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kBrowserUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    // Connecting may take at most 15 seconds, or the whole time-out if that is shorter.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(limits.timeoutSeconds, 15L));
    // Lets libcurl refuse at once when the announced size is too big; Receive catches bodies that
    // announce no size.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Needed, or libcurl never calls Progress.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The reason is chosen in this order: the size cap first, then the user's stop, else libcurl's
    // own text.
    if (rc != CURLE_OK) {
      code = int(rc);
      if (t.overLimit || rc == CURLE_FILESIZE_EXCEEDED)
        reason = "larger than " + Plain(int64_t(limits.maxBytes >> 20)) + " MB";
      else if (t.stopped)
        reason = "stopped by the user";
      else
        reason = curl_easy_strerror(rc);
    } else if (status >= 400) {
      code = int(status);
      reason = "the server answered HTTP " + Plain(int64_t(status));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  }
  // Only a fully received body is written, in one atomic step, so a failure leaves no file.
  if (code == 0 && !WriteFileAtomic(path, t.body)) {
    code = -1;
    reason = "unable to write " + path + ": " + SystemErrorText(errno);
  }
  ctx.Log("URLDownloadToFile: " + Plain(int64_t(code)) + (reason.empty() ? "" : " - " + reason));
  progress.Close();
  // The failure dialog comes after the progress window has closed.
  if (code != 0) ctx.dialogs().Message("Download URL Failed", "OK", 1);
  ctx.Log("Finished Downloading URL to File\r\n");
  // why gets an empty reason on success.
  if (why) *why = reason;
  return code;
}

}  // namespace pantrela
