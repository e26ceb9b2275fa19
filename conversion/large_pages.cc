#include "conversion/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace ibconv {
namespace {

/// The part of [block, block + size) that starts and ends on a multiple of
/// `alignment`, as its start and length (0 when there is none).
std::pair<char*, std::size_t> AlignedPart(void* block, std::size_t size, std::uintptr_t alignment) {
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (first + alignment - 1) & ~(alignment - 1);
  const std::uintptr_t end = (first + size) & ~(alignment - 1);
  if (end <= begin) return {nullptr, 0};
  return {reinterpret_cast<char*>(begin), end - begin};
}

}  // namespace

void AdviseLargePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (auto [start, length] = AlignedPart(block, size, kLargePageSize); length > 0) {
    ::madvise(start, length, MADV_HUGEPAGE);
  }
#endif
}

void Prefault([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (auto [start, length] = AlignedPart(block, size, page); length > 0) {
    ::madvise(start, length, MADV_POPULATE_WRITE);  // before Linux 5.14: EINVAL, faults as usual
  }
#endif
}

BackgroundPrefault::BackgroundPrefault(void* block, std::size_t size) {
  try {
    thread_ = std::thread([block, size] { Prefault(block, size); });
  } catch (const std::system_error&) {
    // No thread to spare: the memory is mapped in as it is first used.
  }
}

BackgroundPrefault& BackgroundPrefault::operator=(BackgroundPrefault&& other) noexcept {
  if (thread_.joinable()) thread_.join();
  thread_ = std::move(other.thread_);
  return *this;
}

BackgroundPrefault::~BackgroundPrefault() {
  if (thread_.joinable()) thread_.join();
}

void* AllocateBlock(std::size_t size) {
  void* block = nullptr;
  if (size < kLargePageSize) {
    block = std::malloc(size > 0 ? size : 1);
  } else if (::posix_memalign(&block, kLargePageSize, size) == 0) {
    // Only whole large pages inside the block use them; a part-used tail stays
    // on small pages, so the block never holds more memory than it is used for.
    AdviseLargePages(block, size);
  }
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FreeBlock(void* block) { std::free(block); }

}  // namespace ibconv
