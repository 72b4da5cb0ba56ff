#pragma once
// Storage for the tree's nodes. A parsed document is thousands of small nodes made and
// freed together; general-purpose malloc spends more time on them than the parser does on
// the text. Nodes come from per-thread free lists of fixed-size blocks carved from large
// chunks. Blocks freed on a thread serve that thread's next nodes; a thread that ends hands
// its free blocks to the others. Chunks stay with the process (peak node memory is kept for
// reuse, never returned to the system). Under AddressSanitizer every node is a plain
// allocation, so use-after-free is still caught.

#include <cstddef>
#include <limits>
#include <new>

namespace kvt::json::detail {

void* AllocateNode(std::size_t size);
void FreeNode(void* node, std::size_t size) noexcept;

// Containers' child arrays from the same blocks: most containers of a document are small,
// and their arrays are made and freed with their nodes.
template <typename T>
struct NodePoolAllocator {
    using value_type = T;

    NodePoolAllocator() noexcept = default;
    template <typename U>
    NodePoolAllocator(const NodePoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(AllocateNode(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { FreeNode(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const NodePoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace kvt::json::detail
