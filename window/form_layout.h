// Where the main window and its controls stand, at 96 dots per inch: one
// design for every toolkit's view.
#ifndef IBCONV_WINDOW_FORM_LAYOUT_H_
#define IBCONV_WINDOW_FORM_LAYOUT_H_

namespace ibconv::form_layout {

/// A control's place in the window's client area, and its size.
struct Box {
  int left;
  int top;
  int width;
  int height;
};

/// The window's place on the screen.
inline constexpr int kLeft = 200;
inline constexpr int kTop = 108;
/// Its client area: the controls with the margins they had inside the
/// designed outer size of 544 x 102, and one row more, 24 pixels, for the
/// check box under the buttons (544 x 126 outside).
inline constexpr int kClientWidth = 536;
inline constexpr int kClientHeight = 99;

inline constexpr Box kEdit1Box = {0, 8, 433, 21};
inline constexpr Box kButton1Box = {440, 8, 25, 25};
inline constexpr Box kBtnStartBox = {8, 40, 75, 25};
inline constexpr Box kBtnEndBox = {96, 40, 75, 25};
inline constexpr Box kPBBox = {184, 40, 345, 25};
/// As wide as its caption needs in MS Sans Serif 8 pt, with room for a
/// wider stand-in font.
inline constexpr Box kChkSqlBox = {8, 72, 165, 17};

/// The box of the lines that need a look's client area, fixed whatever its rows.
inline constexpr int kFindingsClientWidth = 560;
inline constexpr int kFindingsClientHeight = 320;

}  // namespace ibconv::form_layout

#endif  // IBCONV_WINDOW_FORM_LAYOUT_H_
