// The reader's body for AVX2, the one file built with -mavx2: called only where the processor has it.
#include "sql/reader_body.h"

namespace ibconv::sql_reading {

void ReadWindowsAvx2(ReaderState& state, const char* text, std::size_t size, const char* readable, SqlWindow* windows) {
  ReadWindows<VectorBlock<32>>(state, text, size, readable, windows);
}

}  // namespace ibconv::sql_reading
