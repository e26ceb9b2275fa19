// Telling which progress reports change what a progress bar draws.
#ifndef IBCONV_WINDOW_DRAWN_PROGRESS_H_
#define IBCONV_WINDOW_DRAWN_PROGRESS_H_

#include <cstddef>

namespace ibconv {

/// A bar `width` pixels wide showing `position` of `maximum` fills
/// position * width / maximum of them. A pass over a large script reports far
/// more positions than the bar has pixels; only a report that changes the fill
/// is worth drawing, and drawing each of those keeps the bar moving.
class DrawnProgress {
 public:
  /// A bar of `width` pixels, range 0 to `maximum`, now drawn at `position`.
  DrawnProgress(std::size_t maximum, std::size_t width, std::size_t position);

  /// Whether the bar at `position` fills another number of pixels than the
  /// one last drawn; when it does, that position counts as drawn.
  bool Moves(std::size_t position);

 private:
  /// Pixels filled at `position`.
  std::size_t Fill(std::size_t position) const;

  std::size_t maximum_;
  std::size_t width_;
  std::size_t drawn_fill_;
};

}  // namespace ibconv

#endif  // IBCONV_WINDOW_DRAWN_PROGRESS_H_
