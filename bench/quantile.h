// The quantiles the timing tools print their pair ratios by.
#ifndef IBCONV_BENCH_QUANTILE_H_
#define IBCONV_BENCH_QUANTILE_H_

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ibconv::bench {

/// The value at fraction `at` (0 to 1) of the sorted `values`, between neighbours.
inline double Quantile(std::vector<double> values, double at) {
  std::sort(values.begin(), values.end());
  const double position = at * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}

}  // namespace ibconv::bench

#endif  // IBCONV_BENCH_QUANTILE_H_
