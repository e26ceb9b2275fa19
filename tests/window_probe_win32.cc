// window_probe.exe CAPTION: where the top-level window captioned CAPTION and
// its controls are, for the window's drive under Wine (window_drive.sh),
// which clicks and types through X. One line each, in screen pixels:
//   window LEFT TOP WIDTH HEIGHT      its outer rectangle
//   client LEFT TOP WIDTH HEIGHT      its client area
//   control ID CLASS LEFT TOP WIDTH HEIGHT ENABLED TEXT
// with each control's place relative to the client area. Exits 1 when no
// such window is shown.
#include <windows.h>

#include <cstdio>
#include <string>

#include "files/utf16.h"

namespace {

std::string TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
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
  std::printf("control %d %s %ld %ld %ld %ld %d %s\n", ::GetDlgCtrlID(control), ClassOf(control).c_str(), at.left,
              at.top, at.right - at.left, at.bottom - at.top, ::IsWindowEnabled(control) ? 1 : 0,
              TextOf(control).c_str());
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe CAPTION\n");
    return 2;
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
