// The program's own memchr and memcpy (memory_functions_win32.cc), linked into
// this test as into ibconv.exe, against where the byte is put and what
// msvcrt's memmove gives: every length up to past the 16- and 32-byte steps
// and the hand-over to memmove, at every alignment, with guard bytes around,
// and at the very end of a page whose next page cannot be read.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Called through pointers, so that the compiler cannot put its own inline
// copy or search in their place.
void* (*volatile const find_byte)(const void*, int, std::size_t) = &memchr;
void* (*volatile const copy)(void*, const void*, std::size_t) = &memcpy;

// Every length up to 160, then those around the hand-over to memmove.
std::vector<std::size_t> Lengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t size = 0; size <= 160; ++size) lengths.push_back(size);
  for (std::size_t size : {4095u, 4096u, 4097u, 10000u}) lengths.push_back(size);
  return lengths;
}

// Bytes that differ from their neighbours and never equal `missing`.
std::vector<unsigned char> Pattern(std::size_t size, unsigned char missing) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    if (bytes[i] == missing) bytes[i] ^= 0x55;
  }
  return bytes;
}

TEST(MemchrTest, FindsTheFirstOfAByteAtEveryPlace) {
  for (const unsigned char byte : {0x00, 0x2A, 0x80, 0xFF}) {
    for (const std::size_t size : Lengths()) {
      if (size > 160 && byte != 0x2A) continue;
      for (std::size_t offset = 0; offset < 16; ++offset) {
        // The byte also sits just before the run and just after it, where no
        // search may look.
        std::vector<unsigned char> buffer;
        const auto fresh_run = [&] {
          buffer = Pattern(offset + size + 1, byte);
          if (offset > 0) buffer[offset - 1] = byte;
          buffer[offset + size] = byte;
          return buffer.data() + offset;
        };
        ASSERT_EQ(find_byte(fresh_run(), byte, size), nullptr) << "size " << size << " offset " << offset;
        for (std::size_t at = 0; at < size; at += size > 160 ? 61 : 1) {
          unsigned char* const run = fresh_run();
          run[at] = byte;
          run[size - 1] = byte;  // a later one, when `at` is not the last
          ASSERT_EQ(find_byte(run, byte, size), run + at) << "size " << size << " offset " << offset << " at " << at;
        }
      }
    }
  }
}

TEST(MemchrTest, TakesTheValueAsAnUnsignedChar) {
  unsigned char bytes[40] = {};
  bytes[33] = 0xFF;
  for (const std::size_t from : {0, 30}) {  // 40 bytes, and 10 (fewer than a step)
    EXPECT_EQ(find_byte(bytes + from, -1, sizeof bytes - from), bytes + 33);
    EXPECT_EQ(find_byte(bytes + from, 0x1FF, sizeof bytes - from), bytes + 33);
    EXPECT_EQ(find_byte(bytes + from + 1, 0x100, sizeof bytes - from - 1), bytes + from + 1);  // 0x100 is 0
  }
}

TEST(MemcpyTest, CopiesEveryLengthAtEveryAlignmentAndNothingElse) {
  constexpr unsigned char kGuard = 0xEE;
  for (const std::size_t size : Lengths()) {
    const std::vector<unsigned char> source = Pattern(size + 16, kGuard);
    for (std::size_t from = 0; from < 16; ++from) {
      for (std::size_t to = 0; to < 16; ++to) {
        std::vector<unsigned char> target(size + 48, kGuard);
        ASSERT_EQ(copy(target.data() + 16 + to, source.data() + from, size), target.data() + 16 + to);
        std::vector<unsigned char> expected(size + 48, kGuard);
        std::memmove(expected.data() + 16 + to, source.data() + from, size);
        ASSERT_EQ(target, expected) << "size " << size << " from " << from << " to " << to;
      }
    }
  }
}

TEST(MemcpyTest, CopiesOverlappingRunsAsMemmove) {
  for (const std::size_t size : Lengths()) {
    for (const std::ptrdiff_t shift : {-33, -17, -16, -15, -8, -3, -1, 1, 3, 8, 15, 16, 17, 33}) {
      const std::vector<unsigned char> original = Pattern(size + 80, 0);
      std::vector<unsigned char> copied = original;
      std::vector<unsigned char> moved = original;
      copy(copied.data() + 40 + shift, copied.data() + 40, size);
      std::memmove(moved.data() + 40 + shift, moved.data() + 40, size);
      ASSERT_EQ(copied, moved) << "size " << size << " shift " << shift;
    }
  }
}

// Two pages, the second neither readable nor writable: a run that ends where
// the first ends shows any look past it as an access violation.
class GuardPageTest : public testing::Test {
 protected:
  void SetUp() override {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    page_ = info.dwPageSize;
    pages_ = static_cast<unsigned char*>(::VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages_, nullptr);
    DWORD before;
    ASSERT_TRUE(::VirtualProtect(pages_ + page_, page_, PAGE_NOACCESS, &before));
  }
  void TearDown() override { ::VirtualFree(pages_, 0, MEM_RELEASE); }

  unsigned char* page_end() const { return pages_ + page_; }

  std::size_t page_ = 0;
  unsigned char* pages_ = nullptr;
};

TEST_F(GuardPageTest, NeitherLooksPastTheEndOfItsRun) {
  std::memset(pages_, 'a', page_);
  std::vector<unsigned char> target(page_);
  for (std::size_t size = 0; size <= 100; ++size) {
    EXPECT_EQ(find_byte(page_end() - size, 'b', size), nullptr) << size;
    EXPECT_EQ(copy(target.data(), page_end() - size, size), target.data());
    EXPECT_EQ(copy(page_end() - size, target.data(), size), page_end() - size);
  }
}

}  // namespace
