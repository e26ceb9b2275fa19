// A file ibconv.exe replaces keeps its security (owner and DACL), as
// ReplaceFileW keeps a replaced file's: a script readable by its owner alone
// stays so, not open to what its folder grants new files (under Wine, a 0600
// file stays 0600). A new OUTPUT gets what the folder gives any new file.
// The real program on real files; rights read as icacls shows them, in SDDL.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "tests/mixed_ends_script.h"
#include "tests/windows_test_support.h"

namespace ibconv {
namespace {

// The SDDL of `path`'s owner and DACL ("O:...D:P(A;;FA;;;S-1-5-...)"), or
// "<none>" when they cannot be read.
std::string RightsOf(const std::string& path) {
  constexpr SECURITY_INFORMATION kWanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  const std::wstring wide = SystemPathForTest(path);
  DWORD needed = 0;
  ::GetFileSecurityW(wide.c_str(), kWanted, nullptr, 0, &needed);
  std::vector<char> descriptor(needed);
  wchar_t* text = nullptr;
  if (needed == 0 || !::GetFileSecurityW(wide.c_str(), kWanted, descriptor.data(), needed, &needed) ||
      !::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1, kWanted, &text,
                                                              nullptr)) {
    return "<none>";
  }
  const std::string sddl = Utf8FromUtf16(text);
  ::LocalFree(text);
  return sddl;
}

// The SID of the user running the test, as SDDL writes it.
std::string OwnSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  char buffer[256];
  DWORD size = 0;
  std::string sid;
  wchar_t* text = nullptr;
  if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
      ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
    sid = Utf8FromUtf16(text);
    ::LocalFree(text);
  }
  ::CloseHandle(token);
  return sid;
}

// Gives `path` a DACL of its own (not inherited) that lets in its owner
// alone: a private file.
bool MakePrivate(const std::string& path) {
  const std::wstring sddl = Utf16FromUtf8("D:P(A;;FA;;;" + OwnSid() + ")").value_or(L"");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  const bool set = ::SetFileSecurityW(SystemPathForTest(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  return set;
}

TEST(WindowsRightsTest, AReplacedFileKeepsItsRightsAndANewOneGetsTheFolders) {
  struct Case {
    const char* name;
    bool in_place;
    bool output_exists;  // without -i: an older OUTPUT is there
    bool by_full_path;
  };
  const Case cases[] = {
      {"a private script in place, by its name", true, false, false},
      {"a private script in place, by its full path", true, false, true},
      {"a private older output", false, true, true},
      {"a new output beside a private script", false, false, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // What the folder gives a new file here.
    ASSERT_TRUE(WriteBytes(folder / "plain.sql", ""));
    const std::string folders_rights = RightsOf(folder / "plain.sql");
    ASSERT_NE(folders_rights, "<none>") << c.name;

    const std::string script = folder / "db.sql";
    const std::string output = c.in_place ? script : folder / "out.sql";
    ASSERT_TRUE(WriteBytes(script, kMixedEndsScript));
    ASSERT_TRUE(MakePrivate(script)) << c.name;
    if (c.output_exists) {
      ASSERT_TRUE(WriteBytes(output, "older\r\n"));
      ASSERT_TRUE(MakePrivate(output)) << c.name;
    }
    const std::string private_rights = RightsOf(script);
    // The test means something only where a private file's rights differ
    // from what the folder gives.
    ASSERT_NE(private_rights, folders_rights) << c.name;

    std::vector<std::string> arguments;
    if (c.in_place) {
      arguments = {"-i", c.by_full_path ? script : std::string("db.sql")};
    } else {
      arguments = {script, output};
    }
    const RunResult run = RunIbconv(arguments, folder.path());
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(ReadBytes(output), kMixedEndsConverted) << c.name;
    const bool replaced = c.in_place || c.output_exists;
    EXPECT_EQ(RightsOf(output), replaced ? private_rights : folders_rights) << c.name;
    if (!c.in_place) {
      EXPECT_EQ(RightsOf(script), private_rights) << c.name;
    }
    // No temporary file left.
    EXPECT_EQ(NamesIn(folder.path()).size(), c.in_place ? 2u : 3u) << c.name;
  }
}

}  // namespace
}  // namespace ibconv
