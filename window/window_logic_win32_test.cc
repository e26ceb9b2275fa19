// The window's behaviour on Windows file semantics: the script it holds is
// shared for reading only, so no other program changes it meanwhile.
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "tests/window_logic_test_support.h"

namespace ibconv {
namespace {

TEST_F(WindowLogicTest, NoOtherProgramChangesTheHeldScript) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> change;  // true when it worked
  };
  const Case cases[] = {
      {"written", [](const std::string& path) { return std::ofstream(path, std::ios::binary | std::ios::app).is_open(); }},
      {"renamed",
       [](const std::string& path) {
         std::error_code error;
         fs::rename(path, path + ".moved", error);
         return !error;
       }},
      {"removed",
       [](const std::string& path) {
         std::error_code error;
         return fs::remove(path, error) && !error;
       }},
  };
  Pick(script_);
  logic_.btnStartClick();
  for (const Case& c : cases) EXPECT_FALSE(c.change(script_)) << c.what;
  const std::string target = (folder_ / "out.sql").string();
  SaveTo(target);
  EXPECT_EQ(ReadBytes(target), kConverted);
  EXPECT_EQ(ReadBytes(script_), kScript);
  EXPECT_TRUE(view_.errors.empty());
  // Once the window has closed, the script is free again.
  logic_.FormClose();
  std::error_code error;
  fs::rename(script_, script_ + ".moved", error);
  EXPECT_FALSE(error) << error.message();
}

}  // namespace
}  // namespace ibconv
