// ibconv shares the work on a large script with helper threads. Where no
// thread can be started it must do all of it itself, with the same result.
#include <gtest/gtest.h>

#include <string>

#include "conversion/test_support.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

TEST(ThreadFaultTest, ALargeScriptConvertsWhenNoThreadCanBeStarted) {
  TempFolder folder;
  const std::string source = folder / "db.sql";
  const std::string output = folder / "out.sql";
  // Large enough for every helper: many rewritten lines, tens of megabytes.
  const std::string script = Repeated(
      "alter table orders add\n  foreign key fk_cust (cust_id) references customers (id)\n"
      "  on delete restrict on update restrict;\n",
      300000);
  WriteBytes(source, script);
  RunOptions options;
  options.environment = {{"LD_PRELOAD", IBCONV_NO_THREADS_LIBRARY},
                         // A sanitized build wants its own runtime loaded first.
                         {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  RunResult run = RunIbconv({source, output}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadBytes(output) == ConvertedText(script)) << "the output is not the conversion";
}

}  // namespace
}  // namespace ibconv
