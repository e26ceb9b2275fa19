// The window's fixed texts.
#ifndef IBCONV_WINDOW_WINDOW_TEXTS_H_
#define IBCONV_WINDOW_WINDOW_TEXTS_H_

namespace ibconv {

/// The application title: captions every error box, and the desktop entry
/// that task bars show. Russian, like the program's dialogs.
inline constexpr char kApplicationTitle[] = "Конвертер скриптов из IB 4 в IB 5.11";

/// The main window's caption: the same title in English.
inline constexpr char kWindowCaption[] = "IB 4 to IB 5.11 script converter";

inline constexpr char kChkSqlCaption[] = "Mend the SQL for IB 5.11";

inline constexpr char kOpenDialogTitle[] = "Файл для конвертации";

inline constexpr char kFindingsBoxHeading[] = "Lines that need a look:";

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_TEXTS_H_
