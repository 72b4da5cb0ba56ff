#pragma once
// Text held by a tree node: a member's name or a string value. Most are short, so up to
// `Inline` UTF-16 units live inside the node itself: parsing such a text costs no
// allocation of its own, and a lookup or the writer reads it from the node's own cache
// lines. A longer text takes one block from the node pool (the heap beyond its sizes),
// whose address then sits in the first bytes of the inline units.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "base/text.h"
#include "json/node_pool.h"

namespace kvt::json {

template <std::size_t Inline>
class NodeText {
    static_assert(Inline * sizeof(char16_t) >= sizeof(char16_t*));

  public:
    NodeText() noexcept = default;
    explicit NodeText(std::u16string_view text) { Assign(text); }
    NodeText(const NodeText& other) : NodeText(other.View()) {}
    NodeText& operator=(const NodeText& other) {
        Assign(other.View());
        return *this;
    }
    NodeText& operator=(std::u16string_view text) {
        Assign(text);
        return *this;
    }
    ~NodeText() { Release(); }

    std::u16string_view View() const noexcept { return {data(), size_}; }
    operator std::u16string_view() const noexcept { return View(); }
    WideString ToWide() const { return WideString(View()); }

    const char16_t* data() const noexcept { return IsInline() ? units_ : HeapUnits(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // Makes the text `size` units long and returns them for writing; their contents are
    // unspecified until written.
    char16_t* Overwrite(std::size_t size) {
        if (size > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("text too long for a JSON node");
        }
        char16_t* const fresh =
            size > Inline ? static_cast<char16_t*>(detail::AllocateNode(Bytes(size))) : nullptr;
        Release();
        size_ = static_cast<std::uint32_t>(size);
        if (fresh == nullptr) {
            return units_;
        }
        std::memcpy(units_, &fresh, sizeof fresh);
        return fresh;
    }

    friend bool operator==(const NodeText& text, std::u16string_view other) noexcept {
        return text.View() == other;
    }

  private:
    static std::size_t Bytes(std::size_t size) { return size * sizeof(char16_t); }
    bool IsInline() const noexcept { return size_ <= Inline; }

    char16_t* HeapUnits() const noexcept {
        char16_t* units = nullptr;
        std::memcpy(&units, units_, sizeof units);
        return units;
    }

    void Release() noexcept {
        if (!IsInline()) {
            detail::FreeNode(HeapUnits(), Bytes(size_));
        }
        size_ = 0;
    }

    void Assign(std::u16string_view text) {
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        const auto own = reinterpret_cast<std::uintptr_t>(data());
        if (!text.empty() && at >= own && at < own + Bytes(size_)) {
            const WideString copy(text);  // a part of this text: copied before it is freed
            Assign(copy);
            return;
        }
        char16_t* const units = Overwrite(text.size());
        std::copy(text.begin(), text.end(), units);
    }

    std::uint32_t size_ = 0;
    char16_t units_[Inline];
};

}  // namespace kvt::json
