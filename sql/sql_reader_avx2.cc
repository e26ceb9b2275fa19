// The reader's body with AVX2, thirty-two bytes a compare. This file alone
// is compiled for AVX2 (-mavx2), and only called where the processor has it.
#include "sql/reader_body.h"

namespace ibconv::sql_reading {

void ReadWindowsAvx2(ReaderState& state, const char* text, std::size_t size, const char* readable, SqlWindow* windows) {
  ReadWindows<VectorBlock<32>>(state, text, size, readable, windows);
}

}  // namespace ibconv::sql_reading
