// A data folder with scripted dialogs and a printer list of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "printing/print_settings.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace pantrela::testing {

// Printers named by the test; "Save as PDF" is not added by itself.
class FakePrinters : public PrinterSystem {
 public:
  std::vector<std::string> names{kSaveAsPdf, "Office Laser"};
  std::string defaultName = "Office Laser";
  std::vector<platform::MediaSize> media;
  std::vector<std::string> submitted;  // printer names of the jobs sent
  bool refuse = false;

  std::vector<std::string> Names() override { return names; }
  std::string DefaultName() override { return defaultName; }
  std::vector<platform::MediaSize> MediaSizes(const std::string&) override { return media; }
  int Submit(const std::string& printer, const std::string&, const std::string&,
             const std::vector<platform::JobOption>&, std::string& error) override {
    if (refuse) {
      error = "The printer or class does not exist.";
      return 0;
    }
    submitted.push_back(printer);
    return int(submitted.size());
  }
};

struct PrintFixture : ::testing::Test {
  TempDir dir;
  AppContext ctx;
  ScriptedDialogs dialogs;
  FakePrinters printers;
  PrintEnv env{ctx, printers};

  PrintFixture() {
    ctx.SetFolders(dir.path(), dir.path());
    ctx.SetDialogs(&dialogs);
  }
  std::string Log() const { return ReadBytes(ctx.files.statusLog); }
};

// What a shell command writes on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::string LE(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  return s;
}

}  // namespace pantrela::testing
