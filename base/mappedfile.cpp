// mappedfile.cpp - guarded read-only mappings (see mappedfile.h).
#include "base/mappedfile.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {
struct GUARD {
    std::atomic<int> used{0};
    std::atomic<uintptr_t> lo{0}, hi{0};  // [lo, hi): the mapping
    std::atomic<int> shrank{0};
};
GUARD guards[kMaxGuardedMaps];
struct sigaction previous;  // the SIGBUS action before ours
uintptr_t pageSize = 4096;
std::once_flag installed;
bool installOk = false;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GUARD& g : guards) {
        if (g.used.load(std::memory_order_acquire) != 1) continue;
        if (at < g.lo.load(std::memory_order_relaxed) || at >= g.hi.load(std::memory_order_relaxed)) continue;
        // The file ends before this page now: zeros in its place, and the read goes on.
        void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
        if (mmap(page, size_t(pageSize), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g.shrank.store(1, std::memory_order_relaxed);
            return;
        }
        break;
    }
    // Not a guarded page: what would have happened without the guard.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
        previous.sa_handler(sig);
        return;
    }
    // The default action: the same access faults again on return, and ends the program.
    signal(SIGBUS, SIG_DFL);
}

void Install() {
    const long p = sysconf(_SC_PAGESIZE);
    if (p > 0) pageSize = uintptr_t(p);
    struct sigaction a {};
    a.sa_sigaction = OnBusError;
    a.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&a.sa_mask);
    installOk = sigaction(SIGBUS, &a, &previous) == 0;
}
}  // namespace

bool MapFileForRead(int fd, size_t len, int extraFlags, MAPPED_FILE* m) {
    *m = MAPPED_FILE();
    if (len == 0) return false;
    std::call_once(installed, Install);
    if (!installOk) return false;
    int slot = -1;
    for (int i = 0; i < kMaxGuardedMaps && slot < 0; i++) {
        int free = 0;
        if (guards[i].used.load(std::memory_order_relaxed) == 0 &&
            guards[i].used.compare_exchange_strong(free, 2))  // 2: taken, not yet guarding
            slot = i;
    }
    if (slot < 0) return false;
    void* map = mmap(nullptr, len, PROT_READ, MAP_PRIVATE | extraFlags, fd, 0);
    if (map == MAP_FAILED) {
        guards[slot].used.store(0, std::memory_order_release);
        return false;
    }
    GUARD& g = guards[slot];
    g.lo.store(reinterpret_cast<uintptr_t>(map), std::memory_order_relaxed);
    g.hi.store(reinterpret_cast<uintptr_t>(map) + len, std::memory_order_relaxed);
    g.shrank.store(0, std::memory_order_relaxed);
    g.used.store(1, std::memory_order_release);
    m->data = static_cast<const unsigned char*>(map);
    m->size = len;
    m->slot = slot;
    return true;
}

bool MappedFileShrank(const MAPPED_FILE* m) {
    return m && m->data && m->slot >= 0 && guards[m->slot].shrank.load(std::memory_order_relaxed) != 0;
}

void UnmapFile(MAPPED_FILE* m) {
    if (!m->data) return;
    // Unguarded first: a fault on this range after the unmap is not a shrunk file.
    guards[m->slot].used.store(0, std::memory_order_release);
    munmap(const_cast<unsigned char*>(m->data), m->size);
    *m = MAPPED_FILE();
}
