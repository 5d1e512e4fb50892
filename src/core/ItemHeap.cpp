// The counting item heap.
#include "core/ItemHeap.h"

#include <cstdlib>
#include <new>

namespace moraine {

namespace {
// Passes requests to malloc and free and counts requested bytes and live blocks; Free must be
// given the size Allocate got, or the byte count drifts.
ItemHeap g_heap;
}

void ItemHeap::Create() { }

void ItemHeap::Destroy() { }

ItemHeap& ItemHeap::Instance()
{
    return g_heap;
}

void* ItemHeap::Allocate(std::size_t bytes)
{
    // malloc(0) may answer null, which would look like a failure.
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    m_bytes.fetch_add(bytes, std::memory_order_relaxed);
    m_blocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void ItemHeap::Free(void* block, std::size_t bytes)
{
    if (!block)
        return;
    std::free(block);
    m_bytes.fetch_sub(bytes, std::memory_order_relaxed);
    m_blocks.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace moraine
