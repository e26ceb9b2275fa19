// The Win32 window's own handling of what Windows sends it: files dropped
// from Explorer arrive as WM_DROPFILES, posted here with a DROPFILES block
// as the shell builds it; clicks and keys reach the buttons and the check
// box as messages.
#include "window/form1_win32.h"

#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "app/window_opening.h"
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
  TForm1 form(AppWindowWords());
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

// Where `control` stands in its parent's client area.
RECT PlaceOf(HWND control) {
  RECT at;
  ::GetWindowRect(control, &at);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&at), 2);
  return at;
}

// The check box "Mend the SQL": an auto check box in the row under the
// buttons, cleared, last in the tab order, wide enough for its caption.
TEST(Form1Win32Test, CheckBoxAsDesigned) {
  TForm1 form(AppWindowWords());
  const HWND box = ::GetDlgItem(form.handle(), kChkSql);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), L"Mend the SQL for IB 5.11");
  const LONG style = ::GetWindowLongW(box, GWL_STYLE);
  EXPECT_EQ(style & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED), WS_TABSTOP | WS_VISIBLE);
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // At the design's 96 dots per inch, scaled to the window's.
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  const RECT at = PlaceOf(box);
  EXPECT_EQ(at.left, scaled(8));
  EXPECT_EQ(at.top, scaled(72));
  EXPECT_EQ(at.right - at.left, scaled(165));
  EXPECT_EQ(at.bottom - at.top, scaled(17));
  RECT client;
  ::GetClientRect(form.handle(), &client);
  EXPECT_EQ(client.right, scaled(536));
  EXPECT_EQ(client.bottom, scaled(99));
  // Resizing moves nothing.
  ::SetWindowPos(form.handle(), nullptr, 0, 0, 900, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT resized = PlaceOf(box);
  EXPECT_EQ(resized.left, at.left);
  EXPECT_EQ(resized.top, at.top);
  EXPECT_EQ(resized.right, at.right);

  // The caption in the box's own font fits beside the mark.
  const HDC drawn = ::GetDC(box);
  const HGDIOBJ old_font = ::SelectObject(drawn, reinterpret_cast<HFONT>(::SendMessageW(box, WM_GETFONT, 0, 0)));
  const std::wstring caption = TextOf(box);
  SIZE text;
  ASSERT_TRUE(::GetTextExtentPoint32W(drawn, caption.c_str(), static_cast<int>(caption.size()), &text));
  ::SelectObject(drawn, old_font);
  ::ReleaseDC(box, drawn);
  EXPECT_LE(::GetSystemMetrics(SM_CXMENUCHECK) + scaled(4) + text.cx, at.right - at.left) << text.cx;

  // The tab order is the order of creation: it comes after the bar, last.
  EXPECT_EQ(::GetWindow(::GetDlgItem(form.handle(), kPB), GW_HWNDNEXT), box);
  EXPECT_EQ(::GetWindow(box, GW_HWNDNEXT), nullptr);
}

// Ticked or cleared by a click or by Space, the box has the window let go
// of a conversion by the other rule: Start enabled again, Save disabled.
TEST(Form1Win32Test, CheckBoxChangedAfterStartEnablesStartAndDisablesSave) {
  TempFolder folder;
  const fs::path script = fs::absolute(fs::u8path(folder / "orders.sql"));
  std::ofstream(script, std::ios::binary) << sample::kScript;
  {
    TForm1 form(AppWindowWords());
    const HWND box = ::GetDlgItem(form.handle(), kChkSql);
    const HWND start = ::GetDlgItem(form.handle(), kBtnStart);
    const HWND save = ::GetDlgItem(form.handle(), kBtnEnd);
    const auto enabled = [](HWND control) { return ::IsWindowEnabled(control) != FALSE; };
    const auto press_space = [box] {
      ::SendMessageW(box, WM_KEYDOWN, VK_SPACE, 0);
      ::SendMessageW(box, WM_KEYUP, VK_SPACE, 0xC0000001);
    };

    // Before any pick it changes nothing.
    ::SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(enabled(start));
    EXPECT_FALSE(enabled(save));

    ASSERT_TRUE(::PostMessageW(form.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({script.wstring()})), 0));
    HandleWaitingMessages();
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);  // a pick keeps it
    EXPECT_TRUE(enabled(start));
    EXPECT_FALSE(enabled(save));

    struct Change {
      const char* how;
      std::function<void()> toggle;
      LRESULT then;  // the box's state after it
    };
    const Change changes[] = {
        {"a click clears it", [box] { ::SendMessageW(box, BM_CLICK, 0, 0); }, BST_UNCHECKED},
        {"Space ticks it", press_space, BST_CHECKED},
        {"Space clears it", press_space, BST_UNCHECKED},
    };
    for (const Change& change : changes) {
      SCOPED_TRACE(change.how);
      ::SendMessageW(start, BM_CLICK, 0, 0);
      ASSERT_FALSE(enabled(start));
      ASSERT_TRUE(enabled(save));
      change.toggle();
      EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), change.then);
      EXPECT_TRUE(enabled(start));
      EXPECT_FALSE(enabled(save));
    }
  }
  fs::remove_all(fs::u8path(folder.path()));
}

// What the box of the lines that need a look showed, read from inside its
// own loop, and what Copy and Ctrl+C put on the clipboard there.
struct FindingsSeen {
  std::wstring caption;
  std::wstring heading;
  std::vector<std::wstring> rows;
  RECT client = {};
  bool scrolls = false;  // both ways
  std::vector<int> tab_order;  // the controls' IDs, from the list on
  std::vector<std::wstring> copied;
  int step = 0;
  HWND box = nullptr;
};
FindingsSeen* g_findings_seen = nullptr;

// The text on the clipboard.
std::wstring ClipboardText() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return L"<no clipboard>";
  if (const HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(::GlobalLock(memory));
    ::GlobalUnlock(memory);
  }
  ::CloseClipboard();
  return text;
}

// Holds Ctrl down, or lets it go, for this thread's GetKeyState.
void HoldControl(bool down) {
  BYTE keys[256];
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  ::SetKeyboardState(keys);
}

BOOL CALLBACK FindFindingsBox(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  if (!::IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Ticks in the box's loop: reads it, selects rows 1 and 3 and presses Copy,
// then with nothing selected types Ctrl+C, then Esc.
void CALLBACK DriveFindingsBox(HWND, UINT, UINT_PTR timer, DWORD) {
  FindingsSeen& seen = *g_findings_seen;
  if (seen.box == nullptr) {
    ::EnumThreadWindows(::GetCurrentThreadId(), FindFindingsBox, reinterpret_cast<LPARAM>(&seen.box));
    if (seen.box == nullptr) return;
  }
  const HWND list = ::GetDlgItem(seen.box, kFindingsList);
  switch (seen.step++) {
    case 0: {
      seen.caption = TextOf(seen.box);
      seen.heading = TextOf(::GetDlgItem(seen.box, kFindingsHeading));
      const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
      for (LRESULT row = 0; row < count; ++row) {
        std::wstring text(::SendMessageW(list, LB_GETTEXTLEN, row, 0) + 1, L'\0');
        text.resize(::SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data())));
        seen.rows.push_back(text);
      }
      ::GetClientRect(seen.box, &seen.client);
      const LONG style = ::GetWindowLongW(list, GWL_STYLE);
      seen.scrolls = (style & (WS_VSCROLL | WS_HSCROLL)) == (WS_VSCROLL | WS_HSCROLL);
      for (HWND at = list; at != nullptr && seen.tab_order.size() < 4; at = ::GetNextDlgTabItem(seen.box, at, FALSE)) {
        seen.tab_order.push_back(::GetDlgCtrlID(at));
      }
      ::SendMessageW(list, LB_SETSEL, TRUE, 1);
      ::SendMessageW(list, LB_SETSEL, TRUE, 3);
      ::SendMessageW(::GetDlgItem(seen.box, kFindingsCopy), BM_CLICK, 0, 0);
      seen.copied.push_back(ClipboardText());
      ::SendMessageW(list, LB_SETSEL, FALSE, -1);
      HoldControl(true);
      ::PostMessageW(list, WM_KEYDOWN, 'C', 1);
      return;
    }
    case 1:
      HoldControl(false);
      seen.copied.push_back(ClipboardText());
      ::PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 1);
      return;
    default:
      // Esc did not close it: it is closed all the same, so the test ends.
      if (seen.step > 50) ::PostMessageW(seen.box, WM_CLOSE, 0, 0);
      if (seen.step > 100) ::KillTimer(nullptr, timer);
  }
}

// 500 lines that need a look, one long: Start shows them in a box of a
// fixed size whose list scrolls both ways; Copy puts the selected rows on
// the clipboard as CR LF lines, Ctrl+C with nothing selected the whole list;
// Esc closes it and the window goes on.
TEST(Form1Win32Test, FindingsBoxListsCopiesAndCloses) {
  TempFolder folder;
  const fs::path script = fs::absolute(fs::u8path(folder / "many.sql"));
  {
    std::ofstream out(script, std::ios::binary);
    out << "ALTER TABLE ORDERS foreign  key FK_PAY (PAY_ID) references PAYMENTS (ID);\n";
    for (int i = 1; i < 500; ++i) out << "alter table T add B integer references P (ID) on delete restrict;\n";
  }
  {
    TForm1 form(AppWindowWords());
    ASSERT_TRUE(::PostMessageW(form.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({script.wstring()})), 0));
    HandleWaitingMessages();
    FindingsSeen seen;
    g_findings_seen = &seen;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, DriveFindingsBox);
    ::SendMessageW(::GetDlgItem(form.handle(), kBtnStart), BM_CLICK, 0, 0);  // returns once the box is closed
    ::KillTimer(nullptr, timer);
    g_findings_seen = nullptr;

    ASSERT_NE(seen.box, nullptr);
    EXPECT_FALSE(::IsWindow(seen.box));
    EXPECT_EQ(seen.step, 2) << "Esc did not close the box";
    EXPECT_EQ(seen.caption, L"Конвертер скриптов из IB 4 в IB 5.11");
    EXPECT_EQ(seen.heading, L"Lines that need a look:");
    ASSERT_EQ(seen.rows.size(), 500u);
    EXPECT_EQ(seen.rows[0].rfind(L"line 1: near miss: ", 0), 0u) << seen.rows[0].c_str();
    const std::wstring restrict_left = L"RESTRICT action left: IB 5.11 does not take it; write \"No Action\"";
    EXPECT_EQ(seen.rows[1], L"line 2: " + restrict_left);
    EXPECT_EQ(seen.rows[499], L"line 500: " + restrict_left);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(seen.client.right, ::MulDiv(560, dpi, 96));
    EXPECT_EQ(seen.client.bottom, ::MulDiv(320, dpi, 96));
    EXPECT_TRUE(seen.scrolls);
    ASSERT_EQ(seen.tab_order.size(), 4u);  // round again to the list
    EXPECT_EQ(seen.tab_order, (std::vector<int>{kFindingsList, kFindingsCopy, IDOK, kFindingsList}));
    std::wstring all;
    for (const std::wstring& row : seen.rows) all += row + L"\r\n";
    ASSERT_EQ(seen.copied.size(), 2u);
    EXPECT_EQ(seen.copied[0], seen.rows[1] + L"\r\n" + seen.rows[3] + L"\r\n");
    EXPECT_EQ(seen.copied[1], all);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(form.handle(), kBtnEnd)));
    EXPECT_TRUE(::IsWindowEnabled(form.handle()));
  }
  fs::remove_all(fs::u8path(folder.path()));
}

// The plain text of the list, for a message box: the heading, a blank line,
// the rows, and the "more" row after another blank line.
TEST(FindingsBoxTextTest, HeadingRowsThenMore) {
  FindingList findings(2);
  findings.Add({3, FindingKind::kNearMiss});
  EXPECT_EQ(FindingsBoxText(findings, AppWindowWords()),
            "Lines that need a look:\n\nline 3: " + std::string(FindingText(FindingKind::kNearMiss)));
  findings.Add({7, FindingKind::kRestrictLeft});
  findings.Add({9, FindingKind::kRestrictLeft});
  findings.Add({11, FindingKind::kRestrictLeft});
  EXPECT_EQ(FindingsBoxText(findings, AppWindowWords()), "Lines that need a look:\n\nline 3: " +
                                           std::string(FindingText(FindingKind::kNearMiss)) + "\nline 7: " +
                                           std::string(FindingText(FindingKind::kRestrictLeft)) +
                                           "\n\n2 more lines need a look");
}

}  // namespace
}  // namespace ibconv
