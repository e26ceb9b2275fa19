// The window on Windows: the Win32 window (window/form1_win32.h), built into
// ibconv.exe itself.
#include <windows.h>

#include <exception>

#include "app/window_opening.h"
#include "files/utf16_win32.h"
#include "window/form1_win32.h"
#include "window/window_logic.h"
#include "window/window_texts.h"

namespace ibconv {
namespace {

// Whether ibconv.exe has a console of its own that no other process uses: a
// double click or a drop of files starts a console program so, and the
// console goes when it ends. Started from cmd or another console program,
// it shares that console, whose messages stay.
bool OwnConsole() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

// Shows `text` in a box with `icon` where the user has no console.
void ShowBoxWhereNoConsole(const std::string& text, UINT icon) {
  if (!OwnConsole()) return;
  ::MessageBoxW(nullptr, Utf16FromUtf8(text).value_or(L"").c_str(),
                Utf16FromUtf8(kApplicationTitle).value_or(L"").c_str(), MB_OK | icon);
}

}  // namespace

std::string WhyNoWindow() { return {}; }

int ShowWindow(const WindowLaunch& launch) {
  try {
    // The window is then all the user should see; cmd keeps its console and
    // waits for the exit status.
    if (OwnConsole()) ::FreeConsole();
    return RunWindow(launch);
  } catch (const std::exception& error) {
    return launch.cannot_open(error.what());
  }
}

void ShowWhereNoConsole(const std::string& text) { ShowBoxWhereNoConsole(text, MB_ICONERROR); }

void ShowFindingsWhereNoConsole(const FindingList& findings) {
  if (findings.count() > 0) ShowBoxWhereNoConsole(FindingsBoxText(findings, AppWindowWords()), MB_ICONINFORMATION);
}

}  // namespace ibconv
