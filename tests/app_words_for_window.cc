// The window's tests see the window as the run shows it: app/'s words lent
// before any test starts, as the run lends them when it opens the window.
#include "app/window_opening.h"
#include "window/window_launch.h"

namespace {

const bool lent = [] {
  ibconv::LentWords() = ibconv::AppWindowWords();
  return true;
}();

}  // namespace
