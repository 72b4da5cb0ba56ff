/*
 * Indexes names by their positions: Store only hashes a name into a pending list, and every query
 * first calls Settle to merge that list into the sorted index. The index starts as one vector
 * sorted by (bucket, hash, second hash, name) and, once it exceeds kSmallLimit entries, moves for
 * good into per-bucket vectors chosen by the hash's low byte. With a name source, entries of equal
 * hash are told apart by a second FNV-1a hash and then the name itself. The move into buckets also
 * builds a flat open-addressing table keyed by that second hash, which Find tries before bisecting
 * a bucket. Key comparisons, names read from the flat table included, are counted in
 * key_comparisons_.
 */
#include "json/hash_table.h"

#include <algorithm>
#include <array>
#include <bit>

#include "json/name_hash.h"

namespace kvt::json {
namespace {

// The context pointer is ignored; only SetHashFunction brings one into use.
std::uint32_t DefaultHash(void*, std::u16string_view name) {
    return NameHash(name);
}

// FNV-1a over every byte of the name's units, U+0000 included.
std::uint32_t CheckHash(std::u16string_view name) {
    // Each unit is fed low byte first, then high byte, so an ASCII unit such as 0x0041 still feeds
    // its zero high byte.
    std::uint32_t h = 2166136261u;
    for (const char16_t unit : name) {
        h = (h ^ (unit & 0xFFu)) * 16777619u;
        h = (h ^ (static_cast<unsigned>(unit) >> 8)) * 16777619u;
    }
    return h;
}

int BucketOf(std::uint32_t hash) {
    // The low eight bits pick the bucket, so 0x12345678 lands in bucket 0x78 (120).
    return static_cast<int>(hash & 0xFF);
}

// Index of an entry whose hash equals `hash` in a bucket sorted by hash, or -1.
int SearchBucket(std::span<const HashEntry> entries, std::uint32_t hash) {
    const std::size_t n = entries.size();
    // Short buckets are scanned; longer ones are bisected, which needs the bucket sorted by hash.
    if (n < TqxHashTable::kBisectFrom) {
        for (std::size_t i = 0; i < n; ++i) {
            if (entries[i].Hash == hash) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    // Each round tests both ends before halving. For hashes 2, 4, 6, 8, 10 and a search for 7: mid
    // 2 holds 6, so lo=2; mid 3 holds 8, so hi=3; the ends 6 and 8 differ from 7 and are adjacent,
    // so the answer is -1.
    for (;;) {
        if (entries[lo].Hash == hash) {
            return static_cast<int>(lo);
        }
        if (entries[hi].Hash == hash) {
            return static_cast<int>(hi);
        }
        if (hi - lo < 2) {
            return -1;
        }
        const std::size_t mid = (lo + hi) / 2;
        // Both ends already failed to match, so mid can serve as the new end without being
        // excluded.
        if (entries[mid].Hash > hash) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
}

}  // namespace

// The order of keys: bucket, then hash, then (with a name source) second hash and name.
class TqxHashTable::KeyOrder {
  public:
    explicit KeyOrder(const TqxHashTable& table) : table_(table) {}

    bool operator()(const HashEntry& a, const HashEntry& b) const { return Compare(a, b) < 0; }

    // Bucket comes first so that the single small vector keeps each bucket's entries together,
    // which BuiltBucket relies on.
    int Compare(const HashEntry& a, const HashEntry& b) const {
        ++table_.key_comparisons_;
        const int ba = BucketOf(a.Hash);
        const int bb = BucketOf(b.Hash);
        if (ba != bb) {
            return ba < bb ? -1 : 1;
        }
        if (a.Hash != b.Hash) {
            return a.Hash < b.Hash ? -1 : 1;
        }
        // Without a name source a key is its hash alone: two names of equal hash are one key, and
        // the later store replaces the earlier.
        if (table_.name_source_ == nullptr) {
            return 0;
        }
        if (a.Check != b.Check) {
            return a.Check < b.Check ? -1 : 1;
        }
        return CompareNames(NameAt(a.Position), NameAt(b.Position));
    }

    // A stored entry against a key of the same bucket; `name` decides only when both
    // hashes are equal.
    int CompareWith(const HashEntry& entry, const HashEntry& key, std::u16string_view name) const {
        ++table_.key_comparisons_;
        if (entry.Hash != key.Hash) {
            return entry.Hash < key.Hash ? -1 : 1;
        }
        if (entry.Check != key.Check) {
            return entry.Check < key.Check ? -1 : 1;
        }
        // Only the bucket is skipped here, because Locate searches within a single bucket.
        return CompareNames(NameAt(entry.Position), name);
    }

  private:
    // A position without a name sorts as the empty name.
    std::u16string_view NameAt(std::int32_t position) const {
        std::u16string_view name;
        // A position the source cannot name compares as the empty name.
        if (!table_.name_source_(table_.name_context_, position, name)) {
            return {};
        }
        return name;
    }

    static int CompareNames(std::u16string_view a, std::u16string_view b) {
        // The order is by UTF-16 code unit, reduced to -1, 0 or 1.
        const int order = a.compare(b);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }

    const TqxHashTable& table_;
};

namespace {

// Sorts entries[first, end) (stores in their order) into the sorted, distinct
// entries[0, first); of equal keys the one stored last stays.
void MergeStores(std::vector<HashEntry>& entries, std::size_t first,
                 const auto& order /* TqxHashTable::KeyOrder */) {
    // Insertion is used only when the new entries are at most one sixteenth of the old: 100 stores
    // into 1600 entries qualify (100 * 16 = 1600).
    if ((entries.size() - first) * 16 <= first) {
        // A few stores into many entries: each finds its place by bisection.
        const std::vector<HashEntry> stores(entries.begin() + static_cast<std::ptrdiff_t>(first),
                                            entries.end());
        entries.resize(first);
        for (const HashEntry& store : stores) {
            // upper_bound lands after any equal key, so the entry just before `at` is the one to
            // test for a duplicate and overwrite.
            const auto at = std::upper_bound(entries.begin(), entries.end(), store, order);
            if (at != entries.begin() && order.Compare(*(at - 1), store) == 0) {
                *(at - 1) = store;
            } else {
                entries.insert(at, store);
            }
        }
        return;
    }
    const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(first);
    // stable_sort keeps equal stores in store order, and inplace_merge keeps old entries ahead of
    // new ones among equals, so the last entry of each run of equal keys is the latest store.
    std::stable_sort(middle, entries.end(), order);
    std::inplace_merge(entries.begin(), middle, entries.end(), order);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Overwriting the kept copy lets the last of a run of equal keys survive.
        if (kept > 0 && order.Compare(entries[kept - 1], entries[i]) == 0) {
            entries[kept - 1] = entries[i];
        } else {
            entries[kept++] = entries[i];
        }
    }
    entries.resize(kept);
}

}  // namespace

// Until SetHashFunction is called, names hash with NameHash and a null context.
TqxHashTable::TqxHashTable() : function_(&DefaultHash) {}

void TqxHashTable::SetHashFunction(HashFunctionType function, void* context) {
    function_ = function;
    context_ = context;
}

void TqxHashTable::SetNameSource(NameSourceType source, const void* context) {
    name_source_ = source;
    name_context_ = context;
    DropFlat();  // the flat table confirms names through the sources it was built with
}

void TqxHashTable::SetItemSource(ItemSourceType item_at, ItemNameType name_of) {
    item_source_ = item_at;
    item_name_ = name_of;
    DropFlat();
}

// The flat table is made again, if at all, when the index next grows past small.
void TqxHashTable::DropFlat() const {
    // Buckets and the small vector stay; only the flat table goes, and Find then bisects.
    if (entries_) {
        entries_->flat = {};
        entries_->flat_used = 0;
        entries_->flat_incomplete = false;
    }
}

void TqxHashTable::Clear() {
    // Pending stores go too, since they live inside the same Entries.
    entries_.reset();
}

TqxHashTable::Entries& TqxHashTable::MadeEntries() {
    if (!entries_) {
        entries_ = std::make_unique<Entries>();
    }
    return *entries_;
}

void TqxHashTable::Reserve(std::size_t count) {
    std::vector<HashEntry>& pending = MadeEntries().pending;
    pending.reserve(pending.size() + count);
}

void TqxHashTable::Store(std::u16string_view name, std::int32_t position) {
    // The hash is taken now with the function in force; entries stored before a later
    // SetHashFunction are not hashed again. The second hash is 0 without a name source.
    MadeEntries().pending.push_back(
        {function_(context_, name), position, name_source_ ? CheckHash(name) : 0});
}

void TqxHashTable::Settle() const {
    if (!entries_ || entries_->pending.empty()) {
        return;
    }
    Entries& entries = *entries_;
    // The switch is one-way: nothing but Clear returns the index to the single vector.
    if (!entries.buckets && entries.small.size() + entries.pending.size() > kSmallLimit) {
        SpreadIntoBuckets();
    }
    const KeyOrder order(*this);
    if (!entries.buckets) {
        const std::size_t first = entries.small.size();
        // Pending stores are appended behind the sorted entries, which is the layout MergeStores
        // expects.
        entries.small.insert(entries.small.end(), entries.pending.begin(), entries.pending.end());
        MergeStores(entries.small, first, order);
    } else {
        // Each bucket that received stores merges them behind its sorted entries.
        constexpr std::size_t kUntouched = static_cast<std::size_t>(-1);
        // first_new[b] marks where bucket b's new entries begin; pending entries keep their store
        // order within each bucket.
        std::array<std::size_t, kBucketCount> first_new;
        first_new.fill(kUntouched);
        for (const HashEntry& entry : entries.pending) {
            const auto b = static_cast<std::size_t>(BucketOf(entry.Hash));
            if (first_new[b] == kUntouched) {
                first_new[b] = entries.buckets[b].size();
            }
            entries.buckets[b].push_back(entry);
        }
        for (std::size_t b = 0; b < first_new.size(); ++b) {
            if (first_new[b] != kUntouched) {
                MergeStores(entries.buckets[b], first_new[b], order);
            }
        }
    }
    // An existing flat table is brought up to date one store at a time, so a repeated name
    // replaces its slot instead of taking a second one.
    if (!entries.flat.empty() && name_source_ != nullptr) {
        // Load is kept at most one half, growing once for the whole batch.
        if ((entries.flat_used + entries.pending.size()) * 2 > entries.flat.size()) {
            GrowFlat(entries.flat_used + entries.pending.size());
        }
        for (const HashEntry& entry : entries.pending) {
            StoreFlat(entry);
        }
    }
    entries.pending.clear();
}

void TqxHashTable::SpreadIntoBuckets() const {
    Entries& entries = *entries_;
    entries.buckets = std::make_unique<std::vector<HashEntry>[]>(kBucketCount);
    for (const HashEntry& entry : entries.small) {
        entries.buckets[static_cast<std::size_t>(BucketOf(entry.Hash))].push_back(entry);
    }
    if (name_source_ != nullptr) {
        GrowFlat(entries.small.size() + entries.pending.size());
        // The small vector holds distinct keys, so slots are placed without comparing names.
        for (const HashEntry& entry : entries.small) {  // distinct keys
            PlaceFlat(FlatKey(entry.Check, entry.Position));
        }
    }
    entries.small.clear();
    // shrink_to_fit releases the vector's memory now that the buckets hold every entry.
    entries.small.shrink_to_fit();
}

std::u16string_view TqxHashTable::NameAt(std::int32_t position) const {
    std::u16string_view name;
    if (!name_source_(name_context_, position, name)) {
        return {};
    }
    return name;
}

// flat_shift is 32 minus log2 of the capacity, so for 1024 slots the shift is 22 and the top ten
// bits give a slot from 0 to 1023.
std::size_t TqxHashTable::FlatHome(std::uint32_t check) const {
    // Fibonacci hashing: the top bits of the product depend on every bit of `check`.
    return static_cast<std::size_t>((check * 0x9E3779B1u) >> entries_->flat_shift);
}

void TqxHashTable::GrowFlat(std::size_t count) const {
    Entries& entries = *entries_;
    const std::vector<FlatSlot> old = std::move(entries.flat);
    // The capacity is a power of two (the mask relies on it) and at least twice `count`: 300 keys
    // give bit_ceil(600) = 1024.
    const std::size_t capacity = std::max({kFlatMinimum, std::bit_ceil(count * 2), old.size() * 2});
    // A position of -1 marks an empty slot.
    entries.flat.assign(capacity, FlatSlot{0, -1, nullptr});
    entries.flat_shift = 32 - std::countr_zero(capacity);
    // PlaceFlat counts the slots again as it reinserts the live ones.
    entries.flat_used = 0;
    for (const FlatSlot& slot : old) {
        if (slot.Position >= 0) {
            PlaceFlat(slot);
        }
    }
}

TqxHashTable::FlatSlot TqxHashTable::FlatKey(std::uint32_t check, std::int32_t position) const {
    // With an item source, the item is fetched once here, and names are then read through
    // item_name_ rather than the name source.
    return {check, position,
            item_source_ != nullptr ? item_source_(name_context_, position) : nullptr};
}

std::u16string_view TqxHashTable::SlotName(const FlatSlot& slot) const {
    return slot.Item != nullptr ? item_name_(slot.Item) : NameAt(slot.Position);
}

void TqxHashTable::PlaceFlat(const FlatSlot& key) const {
    Entries& entries = *entries_;
    const std::size_t mask = entries.flat.size() - 1;
    std::size_t at = FlatHome(key.Check);
    for (std::size_t probe = 0; probe < kFlatProbeLimit; ++probe, at = (at + 1) & mask) {
        if (entries.flat[at].Position < 0) {
            entries.flat[at] = key;
            ++entries.flat_used;
            return;
        }
    }
    // A key that finds no free slot within the probe limit is left out, and from then on a flat
    // miss is not taken as final.
    entries.flat_incomplete = true;
}

void TqxHashTable::StoreFlat(const HashEntry& entry) const {
    Entries& entries = *entries_;
    if ((entries.flat_used + 1) * 2 > entries.flat.size()) {
        GrowFlat(entries.flat_used + 1);
    }
    const std::size_t mask = entries.flat.size() - 1;
    std::size_t at = FlatHome(entry.Check);
    const FlatSlot key = FlatKey(entry.Check, entry.Position);
    const std::u16string_view name = SlotName(key);
    for (std::size_t probe = 0; probe < kFlatProbeLimit; ++probe, at = (at + 1) & mask) {
        FlatSlot& slot = entries.flat[at];
        if (slot.Position < 0) {
            slot = key;
            ++entries.flat_used;
            return;
        }
        ++key_comparisons_;
        // Like MergeStores, a later store of the same name replaces the earlier one.
        if (slot.Check == entry.Check && SlotName(slot) == name) {
            slot = key;
            return;
        }
    }
    entries.flat_incomplete = true;
}

bool TqxHashTable::FindFlat(std::u16string_view name, std::int32_t& position,
                            const void*& item) const {
    // False sends Find on to the bucket bisection.
    if (!entries_ || entries_->flat.empty() || name_source_ == nullptr) {
        return false;
    }
    const Entries& entries = *entries_;
    const std::uint32_t check = CheckHash(name);
    const std::size_t mask = entries.flat.size() - 1;
    std::size_t at = FlatHome(check);
    for (std::size_t probe = 0; probe < kFlatProbeLimit; ++probe, at = (at + 1) & mask) {
        const FlatSlot& slot = entries.flat[at];
        if (slot.Position < 0) {
            // An empty slot ends the probe run, so the name is not in the flat table.
            break;
        }
        ++key_comparisons_;
        if (slot.Check == check && SlotName(slot) == name) {
            position = slot.Position;
            item = slot.Item;
            return true;
        }
    }
    // Every key the flat table holds lies within the probe limit of its home slot.
    position = -1;
    // True with position -1 is a certain miss, which Find returns without bisecting a bucket.
    return !entries.flat_incomplete;
}

std::span<const HashEntry> TqxHashTable::Bucket(int bucket) const {
    Settle();
    return BuiltBucket(bucket);
}

std::span<const HashEntry> TqxHashTable::BuiltBucket(int bucket) const {
    if (!entries_) {
        return {};
    }
    if (entries_->buckets) {
        return entries_->buckets[static_cast<std::size_t>(bucket)];
    }
    const std::vector<HashEntry>& small = entries_->small;
    const auto by_bucket = [](const HashEntry& entry, int b) { return BucketOf(entry.Hash) < b; };
    // The small vector is sorted by bucket first, so the bucket's entries form one run beginning
    // at lower_bound.
    const auto first = std::lower_bound(small.begin(), small.end(), bucket, by_bucket);
    auto last = first;
    while (last != small.end() && BucketOf(last->Hash) == bucket) {
        ++last;
    }
    return {first, last};
}

bool TqxHashTable::Locate(std::u16string_view name, std::uint32_t& hash, int& bucket,
                          int& place) const {
    Settle();
    hash = function_(context_, name);
    bucket = BucketOf(hash);
    const std::span<const HashEntry> entries = BuiltBucket(bucket);
    if (name_source_ == nullptr) {
        // Without a name source a matching hash is taken as the name.
        place = SearchBucket(entries, hash);
        return place >= 0;
    }
    // Entries of equal hash are in (second hash, name) order: one bisection finds the
    // name, reading names only where both hashes match.
    const HashEntry key{hash, 0, CheckHash(name)};
    const KeyOrder order(*this);
    std::size_t lo = 0;
    std::size_t hi = entries.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = order.CompareWith(entries[mid], key, name);
        if (c == 0) {
            place = static_cast<int>(mid);
            return true;
        }
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    place = -1;
    return false;
}

std::int32_t TqxHashTable::Find(std::u16string_view name) const {
    const void* item = nullptr;
    return Find(name, item);
}

std::int32_t TqxHashTable::Find(std::u16string_view name, const void*& item) const {
    Settle();
    item = nullptr;
    // A true answer may carry -1, a certain miss.
    if (std::int32_t position = -1; FindFlat(name, position, item)) {
        return position;
    }
    std::uint32_t hash = 0;
    int bucket = 0;
    int place = 0;
    if (!Locate(name, hash, bucket, place)) {
        return -1;
    }
    // `place` indexes the same bucket span that Locate searched, and no store can come between the
    // two calls.
    return BuiltBucket(bucket)[static_cast<std::size_t>(place)].Position;
}

}  // namespace kvt::json
