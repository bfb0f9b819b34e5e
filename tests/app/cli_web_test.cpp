// pantrela-cli web-import: one line per input and the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/cli_run.h"
#include "foundation/file.h"
#include "support/fake_vendor.h"
#include "support/temp_dir.h"

namespace pantrela::testing {
namespace {

TEST(CliWeb, SavedPagesAndAddressesGiveOneLineEach) {
  TempDir dir;
  const std::string nobody = "http://127.0.0.1:" + std::to_string(UnusedPort());
  // Nothing may leave the machine: the site report and the photo go to a
  // port where nothing listens.
  ::setenv("PANTRELA_VENDOR_URL", (nobody + "/").c_str(), 1);
  const std::string data = "--data-dir " + dir.path() + " ";
  ASSERT_TRUE(WriteFileAtomic(
      dir / "plum cake.html",
      "<html><head><link rel=\"canonical\" href=\"https://www.plums.test/cake\"><script type=\"application/ld+json\">"
      "{\"@type\":\"Recipe\",\"name\":\"Plum Cake\",\"recipeIngredient\":[\"2 cups flour\"],"
      "\"recipeInstructions\":\"Bake.\",\"image\":\"" +
          nobody + "/p.jpg\"}</script></head><body></body></html>"));
  ASSERT_TRUE(WriteFileAtomic(dir / "blog.htm", "<html><body><p>Nothing to cook.</p></body></html>"));
  std::string out;
  EXPECT_EQ(RunCli(data + "web-import '" + dir / "plum cake.html" + "' " + dir / "blog.htm " + dir / "gone.html " +
                       nobody + "/page.html",
                   &out, false),
            0);
  EXPECT_EQ(out, "stored\tPlum Cake\n"
                 "failed\t" + dir / "blog.htm" + "\tno recipe found on the page\n"
                 "failed\t" + dir / "gone.html" + "\tdoes not exist\n"
                 "failed\t" + nobody + "/page.html\tCouldn't connect to server\n");
  // Every run starts a fresh log: this one's report went nowhere and said so.
  EXPECT_NE(ReadBytes(dir / "status.log").find("Count Domain: Connection Failed"), std::string::npos);
  ASSERT_EQ(RunCli(data + "show --json 'Plum Cake'", &out, false), 0);
  EXPECT_NE(out.find("Source: www.plums.test"), std::string::npos) << out;

  EXPECT_EQ(RunCli(data + "web-import " + dir / "blog.htm", &out, false), 1);
  EXPECT_EQ(RunCli(data + "web-import", &out, false), 2);
  ::unsetenv("PANTRELA_VENDOR_URL");
}

}  // namespace
}  // namespace pantrela::testing
