// window_probe.exe CAPTION: where the top-level window captioned CAPTION and
// its controls are, for the window's drive under Wine (window_drive.sh),
// which clicks and types through X. One line each, in screen pixels:
//   window LEFT TOP WIDTH HEIGHT      its outer rectangle
//   client LEFT TOP WIDTH HEIGHT      its client area
//   control ID CLASS LEFT TOP WIDTH HEIGHT ENABLED TEXT
// with each control's place relative to the client area, in Z order (the tab
// order), a progress bar's text as POSITION/MAXIMUM and a check box's as
// "[x] CAPTION" or "[ ] CAPTION", a list box's as "N rows", each row then
// on a line of its own:
//   row ID INDEX TEXT
// Exits 1 when no such window is shown.
// window_probe.exe --clipboard: the text on the clipboard, as it is (CR LF
// kept), in UTF-8.
#include <windows.h>
#include <commctrl.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "files/utf16_win32.h"

namespace {

// The text of `window`, asked of the window itself: GetWindowTextW reads
// another process's control (an edit box) as it was created.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return "?";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
    return "?";
  }
  text.resize(copied);
  return ibconv::Utf8FromUtf16(text);
}

std::string ClassOf(HWND window) {
  wchar_t name[256];
  const int length = ::GetClassNameW(window, name, 256);
  return ibconv::Utf8FromUtf16(std::wstring(name, length > 0 ? length : 0));
}

struct Found {
  std::wstring caption;
  HWND window = nullptr;
};

BOOL CALLBACK FindShown(HWND window, LPARAM found_as) {
  auto* found = reinterpret_cast<Found*>(found_as);
  if (!::IsWindowVisible(window) || ibconv::Utf16FromUtf8(TextOf(window)) != found->caption) return TRUE;
  found->window = window;
  return FALSE;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM parent_as) {
  const HWND parent = reinterpret_cast<HWND>(parent_as);
  if (::GetParent(control) != parent || !::IsWindowVisible(control)) return TRUE;
  RECT at;
  ::GetWindowRect(control, &at);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&at), 2);
  const std::string window_class = ClassOf(control);
  // A progress bar has no text: its position and maximum stand for one.
  std::string text =
      window_class == "msctls_progress32"
          ? std::to_string(::SendMessageW(control, PBM_GETPOS, 0, 0)) + "/" +
                std::to_string(::SendMessageW(control, PBM_GETRANGE, FALSE, 0))
          : TextOf(control);
  const LONG type = ::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  if (window_class == "Button" && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)) {
    DWORD_PTR state = 0;
    ::SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    text = (state == BST_CHECKED ? "[x] " : "[ ] ") + text;
  }
  DWORD_PTR rows = 0;
  if (window_class == "ListBox") {
    ::SendMessageTimeoutW(control, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &rows);
    text = std::to_string(rows) + " rows";
  }
  std::printf("control %d %s %ld %ld %ld %ld %d %s\n", ::GetDlgCtrlID(control), window_class.c_str(), at.left,
              at.top, at.right - at.left, at.bottom - at.top, ::IsWindowEnabled(control) ? 1 : 0, text.c_str());
  for (DWORD_PTR row = 0; row < rows; ++row) {
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(control, LB_GETTEXTLEN, row, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring row_text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(control, LB_GETTEXT, row, reinterpret_cast<LPARAM>(row_text.data()), SMTO_ABORTIFHUNG,
                          5000, &copied);
    row_text.resize(copied <= length ? copied : 0);
    std::printf("row %d %lu %s\n", ::GetDlgCtrlID(control), static_cast<unsigned long>(row),
                ibconv::Utf8FromUtf16(row_text).c_str());
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe CAPTION | --clipboard\n");
    return 2;
  }
  if (std::wstring(argv[1]) == L"--clipboard") {
    if (!::OpenClipboard(nullptr)) return 1;
    std::wstring text;
    if (const HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const wchar_t*>(::GlobalLock(memory));
      ::GlobalUnlock(memory);
    }
    ::CloseClipboard();
    _setmode(_fileno(stdout), _O_BINARY);  // the CR LF as it is
    std::fputs(ibconv::Utf8FromUtf16(text).c_str(), stdout);
    return 0;
  }
  Found found;
  found.caption = argv[1];
  ::EnumWindows(FindShown, reinterpret_cast<LPARAM>(&found));
  if (found.window == nullptr) return 1;
  RECT outer;
  ::GetWindowRect(found.window, &outer);
  RECT client;
  ::GetClientRect(found.window, &client);
  POINT origin = {0, 0};
  ::ClientToScreen(found.window, &origin);
  std::printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
  std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  ::EnumChildWindows(found.window, PrintControl, reinterpret_cast<LPARAM>(found.window));
  return 0;
}
