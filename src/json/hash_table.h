#pragma once
// The name index of a JSON object: 256 buckets chosen by the low byte of the name's hash,
// each kept sorted by hash, scanned below 25 entries and bisected from 25.
//
// The name hash takes fewer than 2^17 values and stops at a U+0000 unit, so different
// names of a large object often share a hash, and text can make any number of them do
// so. With a name source installed (every object installs one) a hash match is confirmed
// by comparing the names: different names with one hash are separate keys, kept next to
// each other in name order, so finding or adding one costs a bisection by name however
// many names share the hash. A second hash of the whole name orders such a run first, so
// that a lookup mostly reads one name. Without a name source, keys compare by hash only.
//
// Stores are collected and sorted into the buckets in one batch by the first lookup that
// follows them; the latest position stored for a key wins, as if each store had been
// applied in turn. Most objects of a document have a handful of members: until the index
// holds kSmallLimit entries, all buckets live in one vector ordered by (bucket, hash), so
// a small object costs one small allocation instead of 256 lists.
//
// Beyond that, with a name source, Find goes first through a flat table of (second hash,
// position) slots, open addressing with linear probes, at most half full: a lookup in a
// large object then reads one slot, mostly in one cache line, and the one name it
// confirms, instead of bisecting a bucket spread over many lines. A key whose probe
// sequence would grow past kFlatProbeLimit slots (many names sharing the second hash,
// which text can arrange) stays out of the flat table; once that has happened, lookups
// that the flat table does not answer fall back to the buckets' bisection, so the cost
// of a lookup stays bounded by a bisection whatever the names.
//
// With an item source as well, each flat slot also holds the key's item (for an object,
// the member's pair): a lookup then reads the name through the item and hands the item
// back, one memory access where the position would need two (the object's array of
// children, then the pair).

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kvt::json {

struct HashEntry {
    std::uint32_t Hash;
    std::int32_t Position;
    // A second hash of the whole name (with a name source): names sharing Hash are told
    // apart by it before any name is read.
    std::uint32_t Check = 0;
};

class TqxHashTable {
  public:
    using HashFunctionType = std::uint32_t (*)(void* context, std::u16string_view name);
    // Gives the name stored at a position; false when there is none.
    using NameSourceType = bool (*)(const void* context, std::int32_t position,
                                    std::u16string_view& name);
    // Gives the item stored at a position; used only with a name source.
    using ItemSourceType = const void* (*)(const void* context, std::int32_t position);
    // Gives the name of an item that the item source gave.
    using ItemNameType = std::u16string_view (*)(const void* item);
    static constexpr int kBucketCount = 256;
    // Buckets with fewer entries are scanned; from this size on they are bisected.
    static constexpr std::size_t kBisectFrom = 25;
    static constexpr std::size_t kSmallLimit = 64;
    static constexpr std::size_t kFlatProbeLimit = 16;
    static constexpr std::size_t kFlatMinimum = 256;

    TqxHashTable();

    // Records `position` for `name`; a name already present gets its position replaced.
    // With a name source, the source must give `name` at `position`.
    void Store(std::u16string_view name, std::int32_t position);
    // The position stored for `name`, or -1.
    std::int32_t Find(std::u16string_view name) const;
    // The same; `item` is also the key's item when the flat table holds it, else nullptr.
    std::int32_t Find(std::u16string_view name, const void*& item) const;
    // Whether the name is present; `place` is the matching entry's index in `bucket`.
    bool Locate(std::u16string_view name, std::uint32_t& hash, int& bucket, int& place) const;
    void SetHashFunction(HashFunctionType function, void* context);
    void SetNameSource(NameSourceType source, const void* context);
    // The item source takes the name source's context; the item at a position must have
    // the name that the name source gives there.
    void SetItemSource(ItemSourceType item_at, ItemNameType name_of);
    // Removes every entry; the hash and name functions stay.
    void Clear();
    // Prepares room for `count` more stores.
    void Reserve(std::size_t count);

    // The entries of one bucket, in ascending hash order.
    std::span<const HashEntry> Bucket(int bucket) const;

    // How many times two keys have been compared since construction (by hash, second hash
    // or name, in sorting stores in and in lookups); lets tests bound the work of stores
    // and lookups without timing them.
    std::uint64_t KeyComparisons() const { return key_comparisons_; }

  private:
    class KeyOrder;
    struct FlatSlot {
        std::uint32_t Check;
        std::int32_t Position;
        const void* Item;  // with an item source, else nullptr
    };

    struct Entries;
    Entries& MadeEntries();
    std::span<const HashEntry> BuiltBucket(int bucket) const;
    // Sorts the entries stored since the last lookup into the buckets.
    void Settle() const;
    void SpreadIntoBuckets() const;
    std::u16string_view NameAt(std::int32_t position) const;
    // Records `entry` in the flat table, replacing the position of the same name.
    void StoreFlat(const HashEntry& entry) const;
    // Places a key known to be absent from the flat table.
    void PlaceFlat(const FlatSlot& key) const;
    // A flat slot for the key at `position` (its item looked up when there is a source).
    FlatSlot FlatKey(std::uint32_t check, std::int32_t position) const;
    std::u16string_view SlotName(const FlatSlot& slot) const;
    void DropFlat() const;
    // Makes room for `count` keys at most half full, placing the keys held again.
    void GrowFlat(std::size_t count) const;
    std::size_t FlatHome(std::uint32_t check) const;
    // Answers from the flat table: true with `position` (-1: absent) and `item` when it can
    // tell.
    bool FindFlat(std::u16string_view name, std::int32_t& position, const void*& item) const;

    HashFunctionType function_;
    void* context_ = nullptr;
    NameSourceType name_source_ = nullptr;
    const void* name_context_ = nullptr;
    ItemSourceType item_source_ = nullptr;
    ItemNameType item_name_ = nullptr;
    struct Entries {
        std::vector<HashEntry> pending;  // stores not yet sorted in, in store order
        std::vector<HashEntry> small;    // all entries, ordered by (bucket, hash), while small
        std::unique_ptr<std::vector<HashEntry>[]> buckets;  // the 256 lists, once large
        // With a name source, once large: (second hash, position, item) slots, a power of
        // two of them; position -1 marks an empty slot.
        std::vector<FlatSlot> flat;
        std::size_t flat_used = 0;
        int flat_shift = 32;           // the home slot is the top bits of a mixed hash
        bool flat_incomplete = false;  // some key is only in the buckets
    };

    // Made by the first store, so that an object never searched by name stays small. The
    // index is settled lazily from const lookups; a tree is used by one thread at a time,
    // so this needs no lock.
    mutable std::unique_ptr<Entries> entries_;
    mutable std::uint64_t key_comparisons_ = 0;
};

}  // namespace kvt::json
