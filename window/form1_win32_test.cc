// The Win32 window's own handling of what Windows sends it: files dropped
// from Explorer arrive as WM_DROPFILES, posted here with a DROPFILES block
// as the shell builds it.
#include "window/form1_win32.h"

#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sample_script.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

namespace fs = std::filesystem;

// A drop of `files` as Explorer hands it over: DROPFILES, then the names in
// UTF-16, each ended by a NUL, and one more NUL. Freed by DragFinish.
HDROP DropOf(const std::vector<std::wstring>& files) {
  std::wstring names;
  for (const std::wstring& file : files) names.append(file).push_back(L'\0');
  names.push_back(L'\0');
  const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Handles every message waiting for this thread.
void HandleWaitingMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

std::wstring TextOf(HWND control) {
  std::wstring text(::GetWindowTextLengthW(control) + 1, L'\0');
  text.resize(::GetWindowTextW(control, text.data(), static_cast<int>(text.size())));
  return text;
}

TEST(Form1Win32Test, DroppedFileIsPickedAsTheOpenDialogPicksIt) {
  TempFolder folder;
  const fs::path script = fs::absolute(fs::u8path(folder / "заказы.sql"));
  const fs::path other = fs::absolute(fs::u8path(folder / "other.sql"));
  std::ofstream(script, std::ios::binary) << sample::kScript;
  std::ofstream(other, std::ios::binary) << "a\n";

  {
  TForm1 form;
  form.FormCreate();
  const HWND path_box = ::GetDlgItem(form.handle(), kEdit1);
  const HWND start = ::GetDlgItem(form.handle(), kBtnStart);
  const HWND bar = ::GetDlgItem(form.handle(), kPB);
  ASSERT_EQ(::GetWindowLongW(form.handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);

  struct Case {
    const char* what;
    std::vector<std::wstring> dropped;
    std::wstring picked;  // what the path box shows afterwards
    int lines;            // the bar's maximum
  };
  const Case cases[] = {
      {"nothing", {}, L"", 100},
      {"a Cyrillic name", {script.wstring()}, script.wstring(), 6},
      {"two files: the first", {other.wstring(), script.wstring()}, other.wstring(), 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(::PostMessageW(form.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(c.dropped)), 0));
    HandleWaitingMessages();
    EXPECT_EQ(TextOf(path_box), c.picked) << c.what;
    EXPECT_EQ(::IsWindowEnabled(start) != FALSE, !c.picked.empty()) << c.what;
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), c.lines) << c.what;
  }
  }
  // The window let go of the script: the folder goes (TempFolder's rm is POSIX's).
  fs::remove_all(fs::u8path(folder.path()));
}

}  // namespace
}  // namespace ibconv
