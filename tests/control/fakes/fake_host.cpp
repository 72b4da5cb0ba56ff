/*
 * Fakes of the host's range tree, change-event connection point, recordsets and controller. Almost
 * every call goes through HostContext::Call with a journal line and a fault key, so tests can
 * check the order of calls and make any of them fail. FakeRanges owns the tree. SetRoot binds
 * every node to the context and indexes the leaves by ID for FindRange. FakeController passes its
 * work to SubstituteController, and each recordset it opens is wrapped in a FakeRecordset labelled
 * with the SQL statement, so FieldValue lines name their query.
 */
#include "fakes/fake_host.h"

#include "base/format.h"
#include "base/text.h"

namespace kvt::fakes {

// A sector is a leaf with an ID, a code and a validity flag; a group has only a name and children.
std::shared_ptr<FakeRangeItem> FakeRangeItem::Sector(std::string id, std::string name,
                                                     std::string code, bool valid) {
    auto item = std::make_shared<FakeRangeItem>();
    item->id_ = std::move(id);
    item->name_ = std::move(name);
    item->code = std::move(code);
    item->valid = valid;
    item->leaf_ = true;
    return item;
}

std::shared_ptr<FakeRangeItem> FakeRangeItem::Group(
    std::string name, std::vector<std::shared_ptr<FakeRangeItem>> children) {
    auto item = std::make_shared<FakeRangeItem>();
    item->name_ = std::move(name);
    item->children_ = std::move(children);
    return item;
}

// SetRoot calls this on the root, and the recursion reaches every descendant.
void FakeRangeItem::Bind(const HostContext& context) {
    context_ = context;
    for (const auto& child : children_) {
        child->Bind(context);
    }
}

std::shared_ptr<host::RangeItem> FakeRangeItem::Item(int position) {
    // The journal line names the group and the position, for example "Item root 1". at() throws
    // std::out_of_range for a bad position inside the wrapped call.
    return context_.Call(Format("Item %s %d", name_.c_str(), position), "Item", [&] {
        return std::static_pointer_cast<host::RangeItem>(
            children_.at(static_cast<std::size_t>(position)));
    });
}

int FakeRangeItem::Count() {
    return context_.Call("Count " + name_, "Count",
                         [&] { return static_cast<int>(children_.size()); });
}

WideString FakeRangeItem::Name() {
    return context_.Call("Name " + name_, "Name", [&] { return Utf8ToWide(name_); });
}

bool FakeRangeItem::IsLeaf() {
    return context_.Call("IsLeaf " + name_, "IsLeaf", [&] { return leaf_; });
}

WideString FakeRangeItem::Code() {
    return context_.Call("Code " + name_, "Code", [&] { return Utf8ToWide(code); });
}

bool FakeRangeItem::IsValid() {
    return context_.Call("IsValid " + name_, "IsValid", [&] { return valid; });
}

WideString FakeRangeItem::ID() {
    return context_.Call("ID " + name_, "ID", [&] { return Utf8ToWide(id_); });
}

std::uint32_t FakeConnectionPoint::Advise(std::shared_ptr<host::RangeEventsDispatch> sink) {
    return context_.Call("Advise", "Advise", [&] {
        // Cookies come from a counter that only increases, so a cookie is never reused after
        // Unadvise.
        const std::uint32_t cookie = next_cookie_++;
        sinks_[cookie] = std::move(sink);
        return cookie;
    });
}

void FakeConnectionPoint::Unadvise(std::uint32_t cookie) {
    context_.Call(Format("Unadvise %u", cookie), "Unadvise", [&] {
        // An unknown cookie, including one already unadvised, raises an EOleError.
        if (sinks_.erase(cookie) == 0) {
            throw EOleError(static_cast<HResult>(0x80040200u), "No such connection");
        }
    });
}

std::vector<CallResult> FakeConnectionPoint::Fire(std::int32_t dispatch_id,
                                                  const std::vector<Variant>& arguments) {
    std::vector<CallResult> results;
    // Iterating over a copy lets a sink unadvise during Invoke without disturbing the loop. Fire
    // itself is not journaled.
    const auto sinks = sinks_;  // a sink may unadvise while it runs
    for (const auto& [cookie, sink] : sinks) {
        results.push_back(sink->Invoke(dispatch_id, arguments));
    }
    return results;
}

FakeRanges::FakeRanges(HostContext context)
    : context_(context), connection_(std::make_shared<FakeConnectionPoint>(context)) {}

std::shared_ptr<host::RangeItem> FakeRanges::Root() {
    return context_.Call("Root", "Root",
                         [&] { return std::static_pointer_cast<host::RangeItem>(root_); });
}

std::shared_ptr<host::RangeItem> FakeRanges::FindRange(std::u16string_view id) {
    return context_.Call("FindRange " + WideToUtf8(id), "FindRange",
                         [&]() -> std::shared_ptr<host::RangeItem> {
                             // An unknown ID gives nullptr, not an exception.
                             const auto found = by_id_.find(WideString(id));
                             return found == by_id_.end() ? nullptr : found->second;
                         });
}

std::shared_ptr<host::RangeEventsConnection> FakeRanges::ChangeEvents() {
    return context_.Call("ChangeEvents", "ChangeEvents", [&] {
        return std::static_pointer_cast<host::RangeEventsConnection>(connection_);
    });
}

void FakeRanges::SetRoot(std::shared_ptr<FakeRangeItem> root) {
    root_ = std::move(root);
    by_id_.clear();
    if (root_) {
        root_->Bind(context_);
        Index(root_);
    }
}

// Only nodes that have no children and a non-empty ID are indexed, so groups and the root never
// are. With duplicate IDs the node found later in depth-first order wins: two sectors "101" in
// different groups leave the second one.
void FakeRanges::Index(const std::shared_ptr<FakeRangeItem>& node) {
    for (const auto& child : node->Children()) {
        if (child->Children().empty() && !child->IdUtf8().empty()) {
            by_id_[Utf8ToWide(child->IdUtf8())] = child;
        }
        Index(child);
    }
}

// Unlike FindRange, this lookup is not journaled, so tests can inspect the tree without adding
// calls.
std::shared_ptr<FakeRangeItem> FakeRanges::Find(const std::string& id) const {
    const auto found = by_id_.find(Utf8ToWide(id));
    return found == by_id_.end() ? nullptr : found->second;
}

int FakeRecordset::RecordCount() {
    return Call("RecordCount", [&] { return inner_->RecordCount(); });
}

int FakeRecordset::FieldCount() {
    return Call("FieldCount", [&] { return inner_->FieldCount(); });
}

Variant FakeRecordset::FieldValue(int position) {
    // The line names the position and the recordset's origin, for example "FieldValue 0 select
    // ConfigContent ...".
    return context_.Call(Format("FieldValue %d %s", position, origin_.c_str()), "FieldValue",
                         [&] { return inner_->FieldValue(position); });
}

Variant FakeRecordset::FieldValue(std::u16string_view name) {
    return context_.Call("FieldValue " + WideToUtf8(name) + " " + origin_, "FieldValue",
                         [&] { return inner_->FieldValue(name); });
}

bool FakeRecordset::Eof() {
    return Call("Eof", [&] { return inner_->Eof(); });
}

void FakeRecordset::MoveFirst() {
    Call("MoveFirst", [&] { inner_->MoveFirst(); });
}

void FakeRecordset::MoveNext() {
    Call("MoveNext", [&] { inner_->MoveNext(); });
}

std::unique_ptr<host::Recordset> FakeRecordset::OpenTableSchema() {
    return Call("OpenTableSchema", [&]() -> std::unique_ptr<host::Recordset> {
        auto tables = inner_->OpenTableSchema();
        // A missing schema passes through as nullptr; otherwise it is wrapped with the origin
        // "schema".
        if (!tables) {
            return nullptr;
        }
        return std::make_unique<FakeRecordset>(context_, std::move(tables), "schema");
    });
}

FakeController::FakeController(HostContext context, std::shared_ptr<hosts::HostDatabase> database,
                               std::shared_ptr<host::Ranges> ranges)
    : SubstituteController(std::move(database)), context_(context) {
    // A fixed main handle lets tests expect a known value.
    SetMainHandle(0x1234);
    SetRanges(std::move(ranges));
}

std::int32_t FakeController::MainHandle() {
    return context_.Call("MainHandle", "MainHandle",
                         [&] { return SubstituteController::MainHandle(); });
}

void FakeController::OpenModule(std::u16string_view prog_id, std::u16string_view parameter) {
    context_.Call("OpenModule " + WideToUtf8(prog_id) + " " + WideToUtf8(parameter), "OpenModule",
                  [&] { SubstituteController::OpenModule(prog_id, parameter); });
}

std::shared_ptr<host::Ranges> FakeController::QueryRanges() {
    return context_.Call("QueryRanges", "QueryRanges", [&]() -> std::shared_ptr<host::Ranges> {
        // With provides_ranges false the call is still journaled but returns nullptr.
        return provides_ranges ? SubstituteController::QueryRanges() : nullptr;
    });
}

void FakeController::HandleKey(std::int32_t key) {
    context_.Call(Format("HandleKey %d", key), "HandleKey",
                  [&] { SubstituteController::HandleKey(key); });
}

std::unique_ptr<host::Recordset> FakeController::OpenSQL(std::u16string_view sql) {
    const std::string statement = WideToUtf8(sql);
    return context_.Call(
        "OpenSQL " + statement, "OpenSQL", [&]() -> std::unique_ptr<host::Recordset> {
            auto records = SubstituteController::OpenSQL(sql);
            // A null recordset is returned as is, without a wrapper.
            if (!records) {
                return nullptr;
            }
            return std::make_unique<FakeRecordset>(context_, std::move(records), statement);
        });
}

std::int32_t FakeController::ExecSQL(std::u16string_view sql) {
    return context_.Call("ExecSQL " + WideToUtf8(sql), "ExecSQL",
                         [&] { return SubstituteController::ExecSQL(sql); });
}

WideString FakeController::GetParam(std::u16string_view name) {
    const std::string key = WideToUtf8(name);
    // Unlike the other calls, the fault key includes the parameter's name, so a fault can target
    // one parameter, such as "GetParam ServerIP".
    return context_.Call("GetParam " + key, "GetParam " + key,
                         [&] { return SubstituteController::GetParam(name); });
}

}  // namespace kvt::fakes
