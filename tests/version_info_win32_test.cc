// What Explorer's Properties > Details shows of ibconv.exe: its version
// resource, read as Windows reads it (GetFileVersionInfoW).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/utf16_win32.h"
#include "tests/windows_test_support.h"

namespace ibconv {
namespace {

// Loads the version resource once into `info`, then queries it twice: the root block for the
// binary version, the string table for the named fields. VerQueryValueW returns pointers into
// `info`, so the buffer must outlive them.
TEST(VersionInfoTest, NamesTheProductItsMakersAndWhatItDoes) {
  const std::wstring program = Utf16FromUtf8(TestProgramFolder() + "\\ibconv.exe").value_or(L"");
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource, error " << ::GetLastError();
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  // Each DWORD packs two 16-bit parts, high word first: MS 0x00010002 with LS 0x00030000 gives
  // "1.2.3". The fourth part, the low word of LS, is not compared.
  const std::string version = std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwProductVersionLS));
  EXPECT_EQ(version, IBCONV_VERSION);

  struct Field {
    const wchar_t* name;
    std::string value;
  };
  const Field fields[] = {
      {L"ProductName", "ibconv"},
      {L"ProductVersion", IBCONV_VERSION},
      {L"FileVersion", IBCONV_VERSION},
      {L"FileDescription", "ibconv: converts IB 4 database-definition scripts for IB 5.11"},
      {L"LegalCopyright", "Copyright the ibconv authors"},
      {L"CompanyName", "ibconv maintainers"},
      {L"OriginalFilename", "ibconv.exe"},
  };
  for (const Field& field : fields) {
    // US English, Unicode: the one translation the resource lists.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + field.name;
    wchar_t* value = nullptr;
    UINT length = 0;
    // A missing field ends the test here, before the null `value` is read; a wrong text below only
    // fails its own field.
    ASSERT_TRUE(::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        << Utf8FromUtf16(field.name);
    // For strings, `length` counts characters with the closing NUL: "ibconv" gives 7, and 6 are
    // kept. Zero is handled apart because the unsigned subtraction would wrap.
    EXPECT_EQ(Utf8FromUtf16(std::wstring(value, length > 0 ? length - 1 : 0)), field.value)
        << Utf8FromUtf16(field.name);
  }
}

}  // namespace
}  // namespace ibconv
