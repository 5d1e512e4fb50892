// ItemHeap: the process-wide allocator behind every value an ItemTable stores (strings, 64-bit
// sizes and times). It counts what it holds, so memory per row can be measured and leaks seen.
#pragma once

#include <atomic>
#include <cstddef>

namespace moraine {

class ItemHeap {
public:
    // The process singleton: made in start-up, destroyed at exit. Instance() works before Create()
    // and after Destroy() too (tests and tools that have no application object).
    static void Create();
    static void Destroy();
    static ItemHeap& Instance();

    // Thread-safe.
    void* Allocate(std::size_t bytes);
    void Free(void* block, std::size_t bytes);

    std::size_t BytesInUse() const { return m_bytes.load(std::memory_order_relaxed); }
    std::size_t BlocksInUse() const { return m_blocks.load(std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> m_bytes { 0 };
    std::atomic<std::size_t> m_blocks { 0 };
};

} // namespace moraine
