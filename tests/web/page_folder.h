// The set-up of the tests that walk pages: a folder of their own with the
// context's data folder in it and scripted dialogs (the walk's progress
// window and space bar), and the page written there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/context.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace pantrela::testing {

class PageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.SetFolders(dir.path(), dir.path());
    ctx.SetDialogs(&dialogs);
  }
  // Writes the page as "page.htm" in the folder; answers its path.
  std::string WritePage(const std::string& page) {
    WriteBytes(dir / "page.htm", page);
    return dir / "page.htm";
  }

  TempDir dir;
  AppContext ctx;
  ScriptedDialogs dialogs;
};

}  // namespace pantrela::testing
