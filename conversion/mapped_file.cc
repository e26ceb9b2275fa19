#include "conversion/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>

#include "conversion/script_error.h"

namespace ibconv {

// The mappings the SIGBUS handler may repair. A handler can take no lock, so
// each slot is claimed and read through atomics; a slot is free while its
// begin is 0.
struct MappedFile::Slot {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};  // page-rounded
  std::atomic<bool> cut_short{false};
};

namespace {

using MappingSlot = MappedFile::Slot;

constexpr int kSlotCount = 16;
// From this size on the first reading of a mapping is shared by two threads.
constexpr std::size_t kWarmUpFromSize = std::size_t{16} << 20;
MappingSlot g_slots[kSlotCount];
std::uintptr_t g_page_size = 4096;
struct sigaction g_previous_action;

/// Hands a fault that is not ours to whoever handled SIGBUS before.
void PassOn(int signal, siginfo_t* info, void* context) {
  if (g_previous_action.sa_flags & SA_SIGINFO) {
    if (g_previous_action.sa_sigaction != nullptr) {
      g_previous_action.sa_sigaction(signal, info, context);
      return;
    }
  } else if (g_previous_action.sa_handler != SIG_DFL && g_previous_action.sa_handler != SIG_IGN) {
    g_previous_action.sa_handler(signal);
    return;
  }
  // The default action: on return the faulting access runs again and the
  // signal, now unhandled, ends the program as it would have without us.
  ::signal(SIGBUS, SIG_DFL);
}

// A mapped file that was cut short faults on its lost pages: they are
// replaced by zero-filled ones, so the access goes on, and the mapping is
// marked so that its script is refused before anything comes of it.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappingSlot& slot : g_slots) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end) continue;
    const std::uintptr_t page = address & ~(g_page_size - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    slot.cut_short.store(true, std::memory_order_release);
    return;
  }
  PassOn(signal, info, context);
}

void InstallHandler() {
  g_page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previous_action);
}

/// A free slot for the `size` bytes mapped at `begin`, claimed; null when all
/// are taken.
MappingSlot* ClaimSlot(std::uintptr_t begin, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  const std::uintptr_t end = (begin + size + g_page_size - 1) & ~(g_page_size - 1);
  for (MappingSlot& slot : g_slots) {
    std::uintptr_t free = 0;
    if (slot.begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel)) {
      slot.cut_short.store(false, std::memory_order_relaxed);
      slot.end.store(end, std::memory_order_release);
      return &slot;
    }
  }
  return nullptr;
}

void ReleaseSlot(MappingSlot& slot) {
  slot.end.store(0, std::memory_order_release);
  slot.begin.store(0, std::memory_order_release);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd, const struct stat& opened, const std::string& path) {
  const auto size = static_cast<std::size_t>(opened.st_size);
  if (!S_ISREG(opened.st_mode) || size == 0) return nullptr;
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  MappingSlot* const slot = ClaimSlot(begin, size);
  if (slot == nullptr) {
    ::munmap(data, size);
    return nullptr;
  }
  return std::unique_ptr<MappedFile>(new MappedFile(fd, static_cast<const char*>(data), size, slot, opened, path));
}

MappedFile::MappedFile(int fd, const char* data, std::size_t size, Slot* slot, const struct stat& opened,
                       std::string path)
    : fd_(fd), data_(data), size_(size), slot_(slot), opened_(opened), path_(std::move(path)) {
  if (size_ >= kWarmUpFromSize) {
    try {
      warm_up_ = std::thread([this] { WarmUpSecondHalf(); });
    } catch (const std::system_error&) {
      // No thread to spare: the reader warms every page itself.
    }
  }
}

MappedFile::~MappedFile() {
  if (warm_up_.joinable()) warm_up_.join();
  ReleaseSlot(*slot_);
  ::munmap(const_cast<char*>(data_), size_);
  ::close(fd_);
}

void MappedFile::WarmUpSecondHalf() const {
  unsigned char sum = 0;
  for (std::size_t at = size_ / 2; at < size_; at += g_page_size) {
    sum += *static_cast<const volatile char*>(data_ + at);
  }
  (void)sum;
}

void MappedFile::CheckUnchanged() const {
  struct stat now;
  if (slot_->cut_short.load(std::memory_order_acquire) || ::fstat(fd_, &now) != 0 ||
      now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec) {
    throw SourceChangedError(path_);
  }
}

}  // namespace ibconv
