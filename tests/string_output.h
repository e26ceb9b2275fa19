// Standard output or error that keeps what is written, for a test to read.
#ifndef IBCONV_TESTS_STRING_OUTPUT_H_
#define IBCONV_TESTS_STRING_OUTPUT_H_

#include <string>

#include "app/output_stream.h"

namespace ibconv {

/// Keeps what is written, for a test to read.
class StringOutput : public OutputStream {
 public:
  StringOutput() : OutputStream(0) {}
  const std::string& str() const { return text_; }

 protected:
  bool Put(const char* data, std::size_t size) override {
    text_.append(data, size);
    return true;
  }

 private:
  std::string text_;
};

}  // namespace ibconv

#endif  // IBCONV_TESTS_STRING_OUTPUT_H_
