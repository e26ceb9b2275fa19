// Memory for large blocks on 2 MB pages.
//
// A fresh block is mapped in one page at a time as it is first touched; with
// 4 KB pages a 200 MB script costs some fifty thousand page faults, which on a
// virtual machine take longer than reading the file. 2 MB pages cut that to a
// hundred. All of it is advice to the kernel: where it is refused, memory
// behaves as usual.
#ifndef IBCONV_CONVERSION_LARGE_PAGES_H_
#define IBCONV_CONVERSION_LARGE_PAGES_H_

#include <cstddef>
#include <new>
#include <thread>

namespace ibconv {

/// The size of a large page, and the size from which blocks ask for them.
inline constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

/// Asks for large pages under the part of [block, block + size) that can have them.
void AdviseLargePages(void* block, std::size_t size);

/// Maps in the memory of [block, block + size) at once instead of a fault at
/// a time; the content stays as it is.
void Prefault(void* block, std::size_t size);

/// Maps in the memory of a block on a thread of its own, for memory that will
/// be needed soon: the first touch of fresh memory costs far more than using
/// it, and this way the two processors share that cost. Waits for the thread
/// when destroyed or given another block.
class BackgroundPrefault {
 public:
  BackgroundPrefault() = default;
  /// Starts mapping in [block, block + size).
  BackgroundPrefault(void* block, std::size_t size);
  BackgroundPrefault(BackgroundPrefault&& other) noexcept = default;
  BackgroundPrefault& operator=(BackgroundPrefault&& other) noexcept;
  ~BackgroundPrefault();

 private:
  std::thread thread_;
};

/// `size` bytes from malloc; from kLargePageSize on, aligned to a large page
/// and advised to use them. Throws std::bad_alloc.
void* AllocateBlock(std::size_t size);

/// Gives back a block from AllocateBlock.
void FreeBlock(void* block);

/// A standard allocator over AllocateBlock, for containers of many records.
template <class T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}

  /// Room for `n` values.
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBlock(n * sizeof(T)));
  }
  /// Gives back room from allocate.
  void deallocate(T* p, std::size_t) { FreeBlock(p); }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LARGE_PAGES_H_
