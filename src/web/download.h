// Downloading a web address into a file of the data folder (libcurl):
// redirects followed up to a limit, a browser's User-Agent (many recipe
// sites refuse other clients), a time-out for the whole transfer and a cap
// on its size. The file appears only when the whole answer arrived.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pantrela {

struct AppContext;

struct DownloadLimits {
  long timeoutSeconds = 30;
  uint64_t maxBytes = 64ull << 20;
  long maxRedirects = 10;
};

// The User-Agent the downloads send.
extern const char* const kBrowserUserAgent;

// Downloads `address` to `path` with the progress window showing
// `caption`, writing the status-log lines of a download. Returns 0 on
// success, else a nonzero code (libcurl's, or the HTTP status of an error
// answer); `why` gets a short reason. A failure shows "Download URL Failed"
// and leaves no file at `path`. An empty address does nothing (returns 0).
int DownloadFile(AppContext& ctx, const std::string& caption, const std::string& address, const std::string& path,
                 std::string* why = nullptr, const DownloadLimits& limits = {});

// Tests keep every download on the loopback: the gate answers whether an
// address may be fetched at all (no gate: every address). A refused address
// fails like an unreachable one.
void SetDownloadGate(std::function<bool(const std::string& address)> gate);

}  // namespace pantrela
