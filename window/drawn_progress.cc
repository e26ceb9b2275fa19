/*
 * Scales positions to whole filled pixels and compares each result with the fill last drawn.
 */
#include "window/drawn_progress.h"

#include <algorithm>

namespace ibconv {

// Fill reads maximum_ and width_, so both must stay declared before drawn_fill_.
DrawnProgress::DrawnProgress(std::size_t maximum, std::size_t width, std::size_t position)
    : maximum_(maximum), width_(width), drawn_fill_(Fill(position)) {}

std::size_t DrawnProgress::Fill(std::size_t position) const {
  if (maximum_ == 0) return 0;
  // In 128 bits, so a huge script cannot overflow the product.
  const unsigned __int128 fill =
      static_cast<unsigned __int128>(std::min(position, maximum_)) * width_ / maximum_;
  // The clamped position keeps the fill within width_, so narrowing loses nothing.
  return static_cast<std::size_t>(fill);
}

bool DrawnProgress::Moves(std::size_t position) {
  const std::size_t fill = Fill(position);
  // A smaller fill counts as a move too, as when a pass restarts at 0.
  if (fill == drawn_fill_) return false;
  drawn_fill_ = fill;
  return true;
}

}  // namespace ibconv
