#include "window/form1_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "files/utf16_win32.h"
#include "window/form_layout.h"
#include "window/window_texts.h"

namespace ibconv {
namespace {

using namespace form_layout;

// The Win32 window's own failures, each with the system's error number
// after it and a closing parenthesis.
constexpr char kFileDialogFailed[] = "The file dialog failed (error ";
constexpr char kNoWindowClass[] = "the window class cannot be registered (error ";
constexpr char kNoWindow[] = "Windows gave no window (error ";
constexpr char kNoControl[] = "Windows gave no control (error ";

// One of the failures above, with the system's `code`.
std::runtime_error WindowFailure(const char* text, const std::string& code) {
  return std::runtime_error(text + code + ")");
}

constexpr int kDesignDpi = 96;
constexpr int kFontPoints = 8;  // MS Sans Serif 8 pt: 11 pixels high at 96 dpi

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;  // Tab moves among the controls

// The icon's resource ID in ibconv.rc.
constexpr int kIconResource = 1;

// A UTF-8 text of the program's as Windows shows it.
std::wstring Wide(const std::string& utf8) { return Utf16FromUtf8(utf8).value_or(L""); }

// A function of user32 that older Windows lacks, or null.
template <typename Function>
Function User32Function(const char* name) {
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

// The DPI of the monitor `window` is on (Windows 10 1607 and later), else
// the system's.
UINT DpiOf(HWND window) {
  static const auto get_dpi_for_window = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (get_dpi_for_window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window)) return dpi;
  }
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

// The outer size of a window whose client area is `width` x `height` at `dpi`.
SIZE OuterSize(int width, int height, UINT dpi) {
  static const auto adjust_for_dpi =
      User32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT rect = {0, 0, width, height};
  if (adjust_for_dpi == nullptr || !adjust_for_dpi(&rect, kFormStyle, FALSE, kFormExStyle, dpi)) {
    ::AdjustWindowRectEx(&rect, kFormStyle, FALSE, kFormExStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The window's font, MS Sans Serif 8 pt, at `dpi`.
HFONT WindowFont(UINT dpi) {
  return ::CreateFontW(-::MulDiv(kFontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

// The bar counts in int; lines past INT_MAX (a script of gigabytes) show at its end.
int BarUnits(std::size_t lines) { return static_cast<int>(std::min<std::size_t>(lines, INT_MAX)); }

// How one of the two file dialogs is set up.
struct FileDialog {
  const wchar_t* title;       // null: Windows' own ("Open", "Save As")
  const wchar_t* extension;   // added to a name typed without one
  const wchar_t* filter;      // label, pattern pairs; null for none
  BOOL(WINAPI* show)(OPENFILENAMEW*);
};

// The open dialog: one entry, "sql", that lists every file, as a script may
// be named anything. Neither dialog asks for the file to exist (a missing one
// fails at loading) or to be confirmed before it is replaced; neither shows
// the read-only box; neither changes the working folder, against which a
// relative path of the command line was taken.
constexpr DWORD kDialogFlags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
const std::wstring kOpenTitle = Wide(kOpenDialogTitle);
const FileDialog kOpenDialog = {kOpenTitle.c_str(), L"sql", L"sql\0*\0", ::GetOpenFileNameW};
const FileDialog kSaveDialog = {nullptr, nullptr, nullptr, ::GetSaveFileNameW};

const std::wstring kChkSqlText = Wide(kChkSqlCaption);

// Shows `dialog` owned by `owner`, proposing `proposed`; the chosen path, or
// nothing when the user cancels.
std::optional<std::string> AskPath(const FileDialog& dialog, HWND owner, const std::string& proposed) {
  // Room for the longest path Windows takes.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring wide = Wide(proposed);
  for (bool propose = true;; propose = false) {
    std::fill(file.begin(), file.end(), L'\0');
    if (propose && wide.size() < file.size()) std::copy(wide.begin(), wide.end(), file.begin());
    OPENFILENAMEW setup = {};
    setup.lStructSize = sizeof setup;
    setup.hwndOwner = owner;
    setup.lpstrFilter = dialog.filter;
    setup.nFilterIndex = dialog.filter != nullptr ? 1 : 0;
    setup.lpstrFile = file.data();
    setup.nMaxFile = static_cast<DWORD>(file.size());
    setup.lpstrTitle = dialog.title;
    setup.lpstrDefExt = dialog.extension;
    setup.Flags = kDialogFlags;
    if (dialog.show(&setup)) return Utf8FromUtf16(file.data());
    const DWORD error = ::CommDlgExtendedError();
    if (error == 0) return std::nullopt;  // cancelled
    // A proposal the dialog cannot take (a name with characters it refuses)
    // leaves the dialog unopened: it opens empty instead.
    if (error == FNERR_INVALIDFILENAME && propose && !wide.empty()) continue;
    char code[16];
    std::snprintf(code, sizeof code, "%#lx", static_cast<unsigned long>(error));
    throw WindowFailure(kFileDialogFailed, code);
  }
}

// The box of the lines that need a look, of a fixed size whatever its rows:
// the heading beside the information icon, the rows in a list box that
// scrolls both ways (a long row scrolls sideways, the box never grows), Copy
// and Close. Modal to its owner, with a loop of its own so that Ctrl+C
// copies wherever the focus is; Tab, Esc and Enter work as in any dialog.
class FindingsWindow {
 public:
  FindingsWindow(const FindingsBox& box, HWND owner) : box_(box), owner_(owner) {}

  /// Shows the box until the user closes it.
  void ShowUntilClosed() {
    // A dialog of no controls, which are placed in pixels at WM_INITDIALOG
    // as the main window's are.
    struct alignas(DWORD) Template {
      DLGTEMPLATE head;
      WORD menu, window_class, title;  // none, the dialog's, set later
    } setup = {};
    setup.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    setup.head.dwExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    box_window_ = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), &setup.head, owner_, DialogProc,
                                               reinterpret_cast<LPARAM>(this));
    if (box_window_ == nullptr) throw WindowFailure(kNoWindow, std::to_string(::GetLastError()));
    if (failure_ != 0) {
      ::DestroyWindow(box_window_);
      if (font_ != nullptr) ::DeleteObject(font_);
      throw WindowFailure(kNoControl, std::to_string(failure_));
    }
    if (owner_ != nullptr) ::EnableWindow(owner_, FALSE);
    ::ShowWindow(box_window_, SW_SHOW);
    MSG message;
    bool quit = false;
    while (!closed_) {
      if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
        quit = true;
        break;
      }
      if (message.message == WM_KEYDOWN && message.wParam == 'C' && ::GetKeyState(VK_CONTROL) < 0 &&
          (message.hwnd == box_window_ || ::IsChild(box_window_, message.hwnd))) {
        Copy();
        continue;
      }
      if (::IsDialogMessageW(box_window_, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // The owner is enabled before the box goes, so that it is activated again.
    if (owner_ != nullptr) ::EnableWindow(owner_, TRUE);
    ::DestroyWindow(box_window_);
    if (font_ != nullptr) ::DeleteObject(font_);
    if (quit) ::PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) ::SetWindowLongPtrW(window, DWLP_USER, lparam);
    auto* self = reinterpret_cast<FindingsWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr) return FALSE;
    switch (message) {
      case WM_INITDIALOG:
        self->box_window_ = window;
        self->Build();
        return FALSE;  // the focus is set
      case WM_COMMAND:
        if (LOWORD(wparam) == kFindingsCopy && HIWORD(wparam) == BN_CLICKED) self->Copy();
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) self->closed_ = true;
        return TRUE;
    }
    return FALSE;
  }

  // Creates the controls, sized for the owner's DPI, and the box around them;
  // a control Windows does not make is noted in failure_, as this runs
  // inside Windows' call, which no exception may cross.
  void Build() {
    const UINT dpi = DpiOf(owner_ != nullptr ? owner_ : box_window_);
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), kDesignDpi); };
    font_ = WindowFont(dpi);
    ::SetWindowTextW(box_window_, Wide(kApplicationTitle).c_str());
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    struct Control {
      int id;
      const wchar_t* window_class;
      std::wstring text;
      DWORD style;
      DWORD ex_style;
      Box at;  // at 96 dpi
    };
    // In their tab order: the list, Copy, Close; 11 pixels from the box's edges.
    const Control controls[] = {
        {kFindingsIcon, L"STATIC", L"", SS_ICON, 0, {11, 11, 32, 32}},
        {kFindingsHeading, L"STATIC", Wide(kFindingsBoxHeading), SS_LEFT | SS_NOPREFIX, 0, {51, 20, 498, 16}},
        {kFindingsList, L"LISTBOX", L"",
         WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
         WS_EX_CLIENTEDGE, {11, 51, 538, 222}},
        {kFindingsCopy, L"BUTTON", L"Copy", WS_TABSTOP | BS_PUSHBUTTON, 0, {391, 284, 75, 25}},
        {IDOK, L"BUTTON", L"Close", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {474, 284, 75, 25}},
    };
    for (const Control& control : controls) {
      const HWND made = ::CreateWindowExW(control.ex_style, control.window_class, control.text.c_str(),
                                          WS_CHILD | WS_VISIBLE | control.style, scaled(control.at.left),
                                          scaled(control.at.top), scaled(control.at.width), scaled(control.at.height),
                                          box_window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                          instance, nullptr);
      if (made == nullptr) {
        failure_ = ::GetLastError();
        return;
      }
      ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    ::SendDlgItemMessageW(box_window_, kFindingsIcon, STM_SETICON,
                          reinterpret_cast<WPARAM>(::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION))), 0);

    // The rows, and how far the widest of them scrolls sideways.
    const HWND list = ::GetDlgItem(box_window_, kFindingsList);
    const HDC drawn = ::GetDC(list);
    const HGDIOBJ old_font = ::SelectObject(drawn, font_);
    LONG widest = 0;
    for (const std::string& row : box_.rows()) {
      const std::wstring text = Wide(row);
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      SIZE size;
      if (::GetTextExtentPoint32W(drawn, text.c_str(), static_cast<int>(text.size()), &size)) {
        widest = std::max(widest, size.cx);
      }
    }
    ::SelectObject(drawn, old_font);
    ::ReleaseDC(list, drawn);
    ::SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + scaled(6)), 0);
    ::SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);

    // Over the owner's middle, inside the screen's work area.
    RECT outer = {0, 0, scaled(kFindingsClientWidth), scaled(kFindingsClientHeight)};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongW(box_window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongW(box_window_, GWL_EXSTYLE)));
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    RECT around = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    RECT work = around;
    if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::GetWindowRect(owner_, &around);
    const int left = std::clamp<int>((around.left + around.right - width) / 2, work.left,
                                     std::max<int>(work.left, work.right - width));
    const int top = std::clamp<int>((around.top + around.bottom - height) / 2, work.top,
                                    std::max<int>(work.top, work.bottom - height));
    ::SetWindowPos(box_window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetFocus(list);
  }

  // The selected rows, or with none the whole list, on the clipboard as
  // text of CR LF lines.
  void Copy() {
    const HWND list = ::GetDlgItem(box_window_, kFindingsList);
    const LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> rows(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (!rows.empty()) {
      ::SendMessageW(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
    }
    const std::wstring text = Wide(box_.CopyText(std::vector<std::size_t>(rows.begin(), rows.end()), "\r\n"));
    if (!::OpenClipboard(box_window_)) return;
    ::EmptyClipboard();
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory != nullptr) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(::GlobalLock(memory)));
      ::GlobalUnlock(memory);
      if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
    }
    ::CloseClipboard();
  }

  const FindingsBox& box_;
  HWND owner_;
  HWND box_window_ = nullptr;
  HFONT font_ = nullptr;
  DWORD failure_ = 0;
  bool closed_ = false;
};

// The first file of a drop from Explorer, or nothing for an empty one.
std::optional<std::string> FirstDroppedFile(HDROP drop) {
  if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return std::nullopt;
  const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring name(length + 1, L'\0');
  name.resize(::DragQueryFileW(drop, 0, name.data(), length + 1));
  if (name.empty()) return std::nullopt;
  return Utf8FromUtf16(name);
}

}  // namespace

std::string FindingsBoxText(const FindingList& findings, const WindowWords& words) {
  const FindingsBox box(findings, words);
  std::string text = kFindingsBoxHeading;
  text += '\n';
  for (std::size_t row = 0; row < box.rows().size(); ++row) {
    text += row < box.finding_rows() ? "\n" : "\n\n";
    text += box.rows()[row];
  }
  return text;
}

TForm1::TForm1(WindowWords words, const std::optional<FailedRun>& failed_run, std::string_view startup_message)
    : logic_(*this, std::move(words)) {
  const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&classes);
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW form_class = {};
  if (!::GetClassInfoExW(instance, kForm1ClassName, &form_class)) {
    form_class.cbSize = sizeof form_class;
    form_class.lpfnWndProc = WindowProc;
    form_class.hInstance = instance;
    form_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form_class.lpszClassName = kForm1ClassName;
    // The program's own icon, at the sizes Windows draws a window's icons in.
    form_class.hIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                       ::GetSystemMetrics(SM_CXICON),
                                                       ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    form_class.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                         ::GetSystemMetrics(SM_CXSMICON),
                                                         ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (!::RegisterClassExW(&form_class)) {
      throw WindowFailure(kNoWindowClass, std::to_string(::GetLastError()));
    }
  }
  const SIZE designed = OuterSize(kClientWidth, kClientHeight, kDesignDpi);
  ::CreateWindowExW(kFormExStyle, kForm1ClassName, Wide(kWindowCaption).c_str(), kFormStyle, kLeft, kTop,
                    designed.cx, designed.cy, nullptr, nullptr, instance, this);
  if (Form1 == nullptr) {
    throw WindowFailure(kNoWindow, std::to_string(::GetLastError()));
  }

  // Created in their tab order: btnStart, Edit1, Button1, btnEnd, PB, chkSql.
  struct Control {
    HWND* handle;
    Form1Control id;
    const wchar_t* window_class;
    const wchar_t* text;
    DWORD style;
    DWORD ex_style;
  };
  const Control controls[] = {
      {&btnStart, kBtnStart, L"BUTTON", L"Start", WS_TABSTOP | BS_PUSHBUTTON, 0},
      {&Edit1, kEdit1, L"EDIT", L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
      {&Button1, kButton1, L"BUTTON", L"...", WS_TABSTOP | BS_PUSHBUTTON, 0},
      {&btnEnd, kBtnEnd, L"BUTTON", L"Save", WS_TABSTOP | BS_PUSHBUTTON, 0},
      {&PB, kPB, PROGRESS_CLASSW, L"", 0, 0},
      {&chkSql, kChkSql, L"BUTTON", kChkSqlText.c_str(), WS_TABSTOP | BS_AUTOCHECKBOX, 0},
  };
  for (const Control& control : controls) {
    *control.handle = ::CreateWindowExW(control.ex_style, control.window_class, control.text,
                                        WS_CHILD | WS_VISIBLE | control.style, 0, 0, 0, 0, Form1,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    if (*control.handle == nullptr) {
      throw WindowFailure(kNoControl, std::to_string(::GetLastError()));
    }
  }
  ::SendMessageW(PB, PBM_SETRANGE32, 0, 100);
  ::SendMessageW(PB, PBM_SETPOS, 0, 0);
  // A script dropped from Explorer is picked as with "...".
  ::DragAcceptFiles(Form1, TRUE);

  // On a monitor of another DPI than the design's, everything is scaled.
  const UINT dpi = DpiOf(Form1);
  const SIZE outer = OuterSize(::MulDiv(kClientWidth, dpi, kDesignDpi), ::MulDiv(kClientHeight, dpi, kDesignDpi), dpi);
  ::SetWindowPos(Form1, nullptr, ::MulDiv(kLeft, dpi, kDesignDpi), ::MulDiv(kTop, dpi, kDesignDpi), outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  Layout(dpi);
  logic_.FormCreate(failed_run, startup_message);
}

TForm1::~TForm1() {
  if (Form1 != nullptr) ::DestroyWindow(Form1);
  if (font_ != nullptr) ::DeleteObject(font_);
}

void TForm1::ShowUntilClosed() {
  ::ShowWindow(Form1, SW_SHOWDEFAULT);
  ::UpdateWindow(Form1);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (Form1 != nullptr && ::IsDialogMessageW(Form1, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->Form1 = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->Form1 = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return form->Handle(message, wparam, lparam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      struct Click {
        Form1Control id;
        void (WindowLogic::*handler)();
      };
      static constexpr Click kClicks[] = {
          {kButton1, &WindowLogic::Button1Click},
          {kBtnStart, &WindowLogic::btnStartClick},
          {kBtnEnd, &WindowLogic::btnEndClick},
          // The box has ticked or cleared itself (BS_AUTOCHECKBOX), by the
          // mouse or by Space.
          {kChkSql, &WindowLogic::chkSqlClick},
      };
      if (HIWORD(wparam) != BN_CLICKED) break;
      for (const Click& click : kClicks) {
        if (LOWORD(wparam) == click.id) (logic_.*click.handler)();
      }
      return 0;
    }
    case WM_DROPFILES: {
      const HDROP drop = reinterpret_cast<HDROP>(wparam);
      const std::optional<std::string> path = FirstDroppedFile(drop);
      ::DragFinish(drop);  // before any error box: Explorer is not kept waiting
      if (path) logic_.FileDropped(*path);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // The path box is read-only but white, as the original's was.
      if (reinterpret_cast<HWND>(lparam) != Edit1) break;
      ::SetBkColor(reinterpret_cast<HDC>(wparam), ::GetSysColor(COLOR_WINDOW));
      ::SetTextColor(reinterpret_cast<HDC>(wparam), ::GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(Form1, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(HIWORD(wparam));
      return 0;
    }
    case WM_ACTIVATE:
      // The focus comes back to the control that had it.
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Form1, focus)) focused_ = focus;
      }
      break;
    case WM_SETFOCUS: {
      const HWND to = focused_ != nullptr && ::IsWindowEnabled(focused_) ? focused_
                                                                         : ::GetNextDlgTabItem(Form1, nullptr, FALSE);
      if (to != nullptr) ::SetFocus(to);
      return 0;
    }
    case WM_CLOSE:
      FormClose();
      ::DestroyWindow(Form1);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(Form1, message, wparam, lparam);
}

void TForm1::Layout(UINT dpi) {
  const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), kDesignDpi); };
  const HFONT font = WindowFont(dpi);
  // Placed by hand, without anchors, so resizing the window moves nothing.
  struct Placement {
    HWND control;
    Box at;  // at 96 dpi
  };
  const Placement placements[] = {
      {Edit1, kEdit1Box}, {Button1, kButton1Box}, {btnStart, kBtnStartBox},
      {btnEnd, kBtnEndBox}, {PB, kPBBox}, {chkSql, kChkSqlBox},
  };
  for (const Placement& placement : placements) {
    ::SetWindowPos(placement.control, nullptr, scaled(placement.at.left), scaled(placement.at.top),
                   scaled(placement.at.width), scaled(placement.at.height), SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(placement.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;
}

void TForm1::FormClose() { logic_.FormClose(); }

void TForm1::Enable(HWND control, bool enabled) {
  const bool had_focus = ::GetFocus() == control;
  ::EnableWindow(control, enabled);
  // A disabled control keeps the focus and with it the keyboard: it moves on.
  if (had_focus && !enabled) ::SetFocus(::GetNextDlgTabItem(Form1, control, FALSE));
}

std::optional<std::string> TForm1::AskSourcePath(const std::string& proposed) {
  return AskPath(kOpenDialog, Form1, proposed);
}

std::optional<std::string> TForm1::AskTargetPath(const std::string& proposed) {
  return AskPath(kSaveDialog, Form1, proposed);
}

void TForm1::ShowSourcePath(const std::string& path) { ::SetWindowTextW(Edit1, Wide(path).c_str()); }

void TForm1::EnableStart(bool enabled) { Enable(btnStart, enabled); }

void TForm1::EnableSave(bool enabled) { Enable(btnEnd, enabled); }

void TForm1::SetProgressMaximum(std::size_t maximum) {
  const int units = BarUnits(maximum);
  const int position = std::min(static_cast<int>(::SendMessageW(PB, PBM_GETPOS, 0, 0)), units);
  ::SendMessageW(PB, PBM_SETRANGE32, 0, units);
  ::SendMessageW(PB, PBM_SETPOS, position, 0);
}

void TForm1::SetProgressPosition(std::size_t position) {
  const int units = BarUnits(position);
  const int maximum = static_cast<int>(::SendMessageW(PB, PBM_GETRANGE, FALSE, 0));
  // The themed bar glides to a higher position on a timer, which a pass
  // keeps waiting; a step back is drawn at once. So it goes one past and
  // back, the range widened for a moment at its end.
  const bool at_end = units >= maximum && units < INT_MAX;
  if (at_end) ::SendMessageW(PB, PBM_SETRANGE32, 0, units + 1);
  if (units < INT_MAX) ::SendMessageW(PB, PBM_SETPOS, units + 1, 0);
  ::SendMessageW(PB, PBM_SETPOS, units, 0);
  if (at_end) ::SendMessageW(PB, PBM_SETRANGE32, 0, maximum);
  // The pass keeps the message loop waiting: the bar is painted now.
  ::UpdateWindow(PB);
}

std::size_t TForm1::ProgressWidth() const {
  RECT client;
  ::GetClientRect(PB, &client);
  return static_cast<std::size_t>(std::max<LONG>(client.right - client.left, 0));
}

bool TForm1::MendsSql() const { return ::SendMessageW(chkSql, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK sends no BN_CLICKED: the behaviour hears of it only by MendsSql.
void TForm1::SetMendsSql(bool mends) { ::SendMessageW(chkSql, BM_SETCHECK, mends ? BST_CHECKED : BST_UNCHECKED, 0); }

void TForm1::ShowError(const std::string& text) {
  ::MessageBoxW(::IsWindowVisible(Form1) ? Form1 : nullptr, Wide(text).c_str(), Wide(kApplicationTitle).c_str(),
                MB_OK | MB_ICONERROR);
}

void TForm1::ShowFindings(const FindingsBox& box) {
  FindingsWindow(box, ::IsWindowVisible(Form1) ? Form1 : nullptr).ShowUntilClosed();
}

int RunWindow(const WindowLaunch& launch) {
  TForm1 form(launch.words, launch.failed_run, launch.startup_message);
  form.ShowUntilClosed();
  return launch.failed_run ? 1 : 0;
}

}  // namespace ibconv
