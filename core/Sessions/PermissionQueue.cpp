/*
 * Holds the queued requests in a list, plus an index from each id to that id's list positions,
 * oldest first. Every insertion goes through push and every removal through unindex, so the list
 * and the index stay in step. List iterators survive other insertions and erasures, which is what
 * lets the index hold them.
 */
#include "Sessions/PermissionQueue.h"

#include <algorithm>
#include <utility>

namespace corvane {

PermissionQueue::PermissionQueue(std::vector<PermissionRequest> requests) {
    for (PermissionRequest& request : requests) push(std::move(request));
}

PermissionQueue::PermissionQueue(std::initializer_list<PermissionRequest> requests) {
    for (const PermissionRequest& request : requests) push(request);
}

// The queue is rebuilt through push rather than member-copied, because a copied index would point
// into the other queue's list.
PermissionQueue::PermissionQueue(const PermissionQueue& other) {
    for (const PermissionRequest& request : other.requests_) push(request);
}

PermissionQueue& PermissionQueue::operator=(const PermissionQueue& other) {
    // Copy then move: the temporary builds its own index, and the defaulted move takes over its
    // list and the iterators into it.
    if (this != &other) *this = PermissionQueue(other);
    return *this;
}

bool PermissionQueue::contains(std::string_view id) const { return byID_.contains(std::string(id)); }

bool PermissionQueue::append(PermissionRequest request) {
    if (contains(request.id)) return false;
    push(std::move(request));
    return true;
}

PermissionRequest PermissionQueue::takeFront() {
    // The request is unindexed before it is moved from, because unindex looks up the id through
    // the element itself.
    unindex(requests_.begin());
    PermissionRequest request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

bool PermissionQueue::remove(std::string_view id) {
    const auto found = byID_.find(std::string(id));
    if (found == byID_.end()) return false;
    // front() is this id's oldest position, so when a stored queue holds the id twice, the earlier
    // request goes first.
    const auto position = found->second.front();
    unindex(position);
    requests_.erase(position);
    return true;
}

void PermissionQueue::push(PermissionRequest request) {
    std::string id = request.id;
    requests_.push_back(std::move(request));
    byID_[std::move(id)].push_back(std::prev(requests_.end()));
}

void PermissionQueue::unindex(const_iterator position) {
    const auto entry = byID_.find(position->id);
    auto& positions = entry->second;
    positions.erase(std::find(positions.begin(), positions.end(), position));
    if (positions.empty()) byID_.erase(entry);
}

void fromJson(const JsonReader& r, PermissionQueue& out) {
    out = PermissionQueue(r.read<std::vector<PermissionRequest>>());
}

void toJson(JsonWriter& w, const PermissionQueue& value) {
    w.emptyArray();
    for (const PermissionRequest& request : value) w.element().write(request);
}

}  // namespace corvane
