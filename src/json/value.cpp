/*
 * Implements the behaviour of the JSON tree's nodes: scalar nodes convert to and from Variant,
 * lists keep owned children by position, and objects keep name/value pairs with an optional name
 * index. Typed reads such as IntAt fetch a node through ValueAt, and for objects ValueAt goes from
 * position to name to MemberByName. Appending to a hashed object only pushes the pair, and
 * SyncIndex records the new names lazily at the next lookup. ReplaceItem and DeleteAt clear the
 * index and reset indexed_, so the next lookup records every name again from position 0.
 */
#include "json/value.h"

#include <cmath>
#include <limits>

#include "base/errors.h"

namespace kvt::json {
namespace {

bool IsNumericKey(const Variant& key) {
    return key.IsNumeric();
}

int KeyPosition(const Variant& key) {
    return key.ToInt32();
}

// Converts to the exact node type or throws EInvalidCast, so reading the wrong kind fails loudly
// instead of yielding a default value.
template <typename Wanted>
const Wanted* CheckedCast(const TqxJSONbase* value) {
    const auto* wanted = dynamic_cast<const Wanted*>(value);
    if (wanted == nullptr) {
        throw EInvalidCast();
    }
    return wanted;
}

}  // namespace

// --- TqxJSONbase -----------------------------------------------------------------------

Variant TqxJSONbase::ToVariant() const {
    return Variant::Null();
}
void TqxJSONbase::FromVariant(const Variant&) {}
TqxJSONbase* TqxJSONbase::ItemAt(int) const {
    return nullptr;
}
void TqxJSONbase::ReplaceItem(int, std::unique_ptr<TqxJSONbase>) {}
int TqxJSONbase::ItemCount() const {
    return 0;
}
// A node without children answers every key with itself.
TqxJSONbase* TqxJSONbase::Member(const Variant&) {
    return this;
}
TqxJSONkind TqxJSONbase::Kind() const {
    return TqxJSONkind::jsBase;
}
AnsiString TqxJSONbase::KindName() const {
    return "jsBase";
}

// --- scalars ---------------------------------------------------------------------------

Variant TqxJSONnumber::ToVariant() const {
    // NumberValue is a long double, so the Variant gets it narrowed to double.
    return Variant(static_cast<double>(NumberValue));
}
void TqxJSONnumber::FromVariant(const Variant& value) {
    NumberValue = value.ToDouble();
}
TqxJSONkind TqxJSONnumber::Kind() const {
    return TqxJSONkind::jsNumber;
}
AnsiString TqxJSONnumber::KindName() const {
    return "jsNumber";
}

Variant TqxJSONstring::ToVariant() const {
    return Variant(StringValue.ToWide());
}
void TqxJSONstring::FromVariant(const Variant& value) {
    // A null Variant gives an empty string and is never converted with ToWide.
    StringValue = value.IsNull() ? WideString() : value.ToWide();
}
TqxJSONkind TqxJSONstring::Kind() const {
    return TqxJSONkind::jsString;
}
AnsiString TqxJSONstring::KindName() const {
    return "jsString";
}

Variant TqxJSONboolean::ToVariant() const {
    return Variant(BooleanValue);
}
void TqxJSONboolean::FromVariant(const Variant& value) {
    BooleanValue = value.ToBool();
}
TqxJSONkind TqxJSONboolean::Kind() const {
    return TqxJSONkind::jsBoolean;
}
AnsiString TqxJSONboolean::KindName() const {
    return "jsBoolean";
}

Variant TqxJSONnull::ToVariant() const {
    return Variant::Null();
}
TqxJSONkind TqxJSONnull::Kind() const {
    return TqxJSONkind::jsNull;
}
AnsiString TqxJSONnull::KindName() const {
    return "jsNull";
}

// --- containers ------------------------------------------------------------------------

TqxJSONcustomlist::~TqxJSONcustomlist() {
    // Last to first, so deep sibling lists unwind in the order they were built.
    while (!Items.empty()) {
        Items.pop_back();
    }
}

// Both a negative position and one at or past the end give nullptr, e.g. ItemAt(3) on three items.
TqxJSONbase* TqxJSONcustomlist::ItemAt(int position) const {
    if (position < 0 || position >= ItemCount()) {
        return nullptr;
    }
    return Items[static_cast<std::size_t>(position)].get();
}

// An out-of-range position is ignored; otherwise the assignment destroys the child that was there.
void TqxJSONcustomlist::ReplaceItem(int position, std::unique_ptr<TqxJSONbase> value) {
    if (position >= 0 && position < ItemCount()) {
        Items[static_cast<std::size_t>(position)] = std::move(value);
    }
}

int TqxJSONcustomlist::ItemCount() const {
    return static_cast<int>(Items.size());
}

TqxJSONbase* TqxJSONcustomlist::Member(const Variant& key) {
    if (IsNumericKey(key)) {
        return ItemAt(KeyPosition(key));
    }
    return this;
}

TqxJSONbase* TqxJSONcustomlist::NamedItemAt(int position, AnsiString& name) const {
    // A list has no names, so each child is named by its decimal position, e.g. "2".
    name = std::to_string(position);
    return ItemAt(position);
}

int TqxJSONcustomlist::Append(std::unique_ptr<TqxJSONbase> value) {
    if (!value) {
        return -1;
    }
    Items.push_back(std::move(value));
    // The new child is last, so three earlier items give position 3.
    return ItemCount() - 1;
}

void TqxJSONcustomlist::DeleteAt(int position) {
    if (position >= 0 && position < ItemCount()) {
        // Later children shift down one, so positions taken before the call go stale.
        Items.erase(Items.begin() + position);
    }
}

// Compares pointer identity, not content; -1 when the node is not a direct child.
int TqxJSONcustomlist::IndexOfItem(const TqxJSONbase* value) const {
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].get() == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::int32_t TqxJSONcustomlist::IntAt(int position) const {
    const TqxJSONbase* value = ValueAt(position);
    if (value == nullptr) {
        return 0;
    }
    const double d = CheckedCast<TqxJSONnumber>(value)->ToVariant().ToDouble();
    // Truncate toward zero to 64 bits and keep the low 32; out-of-range values wrap the
    // way the 64-bit truncation does rather than being undefined.
    const double t = std::trunc(d);
    std::int64_t wide = 0;
    // Example: 4294967301.7 truncates to 2^32+5 and keeps 5; 3000000000 keeps 0xB2D05E00, read as
    // -1294967296.
    if (t >= -9223372036854775808.0 && t < 9223372036854775808.0) {
        wide = static_cast<std::int64_t>(t);
    } else if (!std::isnan(t)) {
        wide = std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

AnsiString TqxJSONcustomlist::StringAt(int position) const {
    const TqxJSONbase* value = ValueAt(position);
    if (value == nullptr) {
        return {};
    }
    // Narrows the stored UTF-16 text with WideToAnsi; a non-string child throws first.
    return WideToAnsi(CheckedCast<TqxJSONstring>(value)->StringValue);
}

WideString TqxJSONcustomlist::WideStringAt(int position) const {
    const TqxJSONbase* value = ValueAt(position);
    if (value == nullptr) {
        return {};
    }
    return CheckedCast<TqxJSONstring>(value)->StringValue.ToWide();
}

double TqxJSONcustomlist::FloatAt(int position) const {
    const TqxJSONbase* value = ValueAt(position);
    if (value == nullptr) {
        return 0;
    }
    return CheckedCast<TqxJSONnumber>(value)->ToVariant().ToDouble();
}

bool TqxJSONcustomlist::BooleanAt(int position) const {
    const TqxJSONbase* value = ValueAt(position);
    if (value == nullptr) {
        return false;
    }
    return CheckedCast<TqxJSONboolean>(value)->BooleanValue;
}

TqxJSONkind TqxJSONlist::Kind() const {
    return TqxJSONkind::jsList;
}
AnsiString TqxJSONlist::KindName() const {
    return "jsList";
}

// --- objects ---------------------------------------------------------------------------

TqxJSONobject::TqxJSONobject(bool hashed) : Hashed(hashed) {
    // Gives the index static callbacks, plus this object as their context, so it can read names
    // and pairs by position from Items without owning them.
    name_index_.SetNameSource(&NameOfPair, this);
    name_index_.SetItemSource(&PairOfPosition, &NameOfItem);
}

const void* TqxJSONobject::PairOfPosition(const void* object, std::int32_t position) {
    return static_cast<const TqxJSONobject*>(object)->PairAt(position);
}

std::u16string_view TqxJSONobject::NameOfItem(const void* pair) {
    return static_cast<const TqxJSONobjectmethod*>(pair)->PairName;
}

bool TqxJSONobject::NameOfPair(const void* object, std::int32_t position,
                               std::u16string_view& name) {
    // Reports false for a position with no pair, so the index can tell a missing entry from an
    // empty name.
    const TqxJSONobjectmethod* pair = static_cast<const TqxJSONobject*>(object)->PairAt(position);
    if (pair == nullptr) {
        return false;
    }
    name = pair->PairName;
    return true;
}

std::unique_ptr<TqxJSONobject> TqxJSONobject::NewObject(bool hashed) {
    return std::make_unique<TqxJSONobject>(hashed);
}

TqxJSONkind TqxJSONobject::Kind() const {
    return TqxJSONkind::jsObject;
}
AnsiString TqxJSONobject::KindName() const {
    return "jsObject";
}

TqxJSONbase* TqxJSONobject::Member(const Variant& key) {
    if (key.IsText()) {
        return MemberByName(key.ToWide());
    }
    return TqxJSONcustomlist::Member(key);
}

TqxJSONbase* TqxJSONobject::NamedItemAt(int position, AnsiString& name) const {
    name = WideToAnsi(NameAt(position));
    return MemberAt(position);
}

int TqxJSONobject::AttachPair(std::unique_ptr<TqxJSONobjectmethod> pair) {
    return TqxJSONcustomlist::Append(std::move(pair));
}

void TqxJSONobject::SyncIndex() const {
    // A non-hashed object never fills its index. When indexed_ equals the count, every name is
    // already recorded.
    if (!Hashed || indexed_ == ItemCount()) {
        return;
    }
    // Reserves only for the new names, e.g. 10 pairs with 7 indexed reserves 3 and stores
    // positions 7, 8 and 9.
    name_index_.Reserve(static_cast<std::size_t>(ItemCount() - indexed_));
    for (; indexed_ < ItemCount(); ++indexed_) {
        // An unchecked cast, valid because Append, ReplaceItem and AttachPairs let only pairs into
        // an object.
        const auto& pair =
            static_cast<const TqxJSONobjectmethod&>(*Items[static_cast<std::size_t>(indexed_)]);
        name_index_.Store(pair.PairName, indexed_);
    }
}

int TqxJSONobject::Append(std::unique_ptr<TqxJSONbase> value) {
    // A refused value is destroyed when the unique_ptr parameter goes out of scope.
    if (dynamic_cast<TqxJSONobjectmethod*>(value.get()) == nullptr) {
        return -1;
    }
    return AttachPair(
        std::unique_ptr<TqxJSONobjectmethod>(static_cast<TqxJSONobjectmethod*>(value.release())));
}

void TqxJSONobject::ReplaceItem(int position, std::unique_ptr<TqxJSONbase> value) {
    if (dynamic_cast<TqxJSONobjectmethod*>(value.get()) == nullptr) {
        return;
    }
    TqxJSONcustomlist::ReplaceItem(position, std::move(value));
    // Runs even when the position was out of range and nothing changed. It only clears, and
    // SyncIndex records the names again at the next lookup.
    RebuildIndex();
}

void TqxJSONobject::DeleteAt(int position) {
    const int before = ItemCount();
    TqxJSONcustomlist::DeleteAt(position);
    // Compares counts so the index is dropped only when a pair was really removed.
    if (ItemCount() != before) {
        RebuildIndex();
    }
}

void TqxJSONobject::RebuildIndex() {
    name_index_.Clear();
    indexed_ = 0;
}

int TqxJSONobject::AddMember(WideString name, std::unique_ptr<TqxJSONbase> value) {
    if (!value) {
        return -1;
    }
    // Does not check for an existing member with the same name, so duplicate names can coexist.
    return AttachPair(std::make_unique<TqxJSONobjectmethod>(std::move(name), std::move(value)));
}

int TqxJSONobject::AddMember(WideString name, NumberType value) {
    return AddMember(std::move(name), std::make_unique<TqxJSONnumber>(value));
}

int TqxJSONobject::AddMember(WideString name, const AnsiString& value) {
    return AddMember(std::move(name), std::make_unique<TqxJSONstring>(AnsiToWide(value)));
}

int TqxJSONobject::AddMember(WideString name, std::int32_t value) {
    return AddMember(std::move(name), std::make_unique<TqxJSONnumber>(value));
}

TqxJSONobjectmethod* TqxJSONobject::PairAt(int position) const {
    // Out of range gives nullptr; otherwise the cast relies on the object holding only pairs.
    return static_cast<TqxJSONobjectmethod*>(ItemAt(position));
}

int TqxJSONobject::FindMember(std::u16string_view name) const {
    const void* pair = nullptr;
    return FindMember(name, pair);
}

int TqxJSONobject::FindMember(std::u16string_view name, const void*& pair) const {
    pair = nullptr;
    if (Hashed) {
        // The index must be brought up to date before Find, or pairs appended since the last
        // lookup would be missed.
        SyncIndex();
        return name_index_.Find(name, pair);
    }
    // The linear search returns the first match in position order, e.g. pairs a, b, a give 0 for
    // "a".
    for (int i = 0; i < ItemCount(); ++i) {
        if (PairAt(i)->PairName == name) {
            return i;
        }
    }
    return -1;
}

TqxJSONbase* TqxJSONobject::MemberByName(std::u16string_view name) const {
    const void* found = nullptr;
    const int position = FindMember(name, found);
    const TqxJSONobjectmethod* pair =
        found != nullptr ? static_cast<const TqxJSONobjectmethod*>(found) : PairAt(position);
    // A pair that holds no value also gives nullptr, the same as a missing name.
    return pair ? pair->PairValue.get() : nullptr;
}

WideString TqxJSONobject::NameAt(int position) const {
    const TqxJSONobjectmethod* pair = PairAt(position);
    return pair ? pair->PairName.ToWide() : WideString();
}

TqxJSONbase* TqxJSONobject::MemberAt(int position) const {
    const WideString name = NameAt(position);
    // An empty name comes both from an out-of-range position and from a member named with the
    // empty string, so both give nullptr.
    if (name.empty()) {
        return nullptr;
    }
    return MemberByName(name);
}

}  // namespace kvt::json
