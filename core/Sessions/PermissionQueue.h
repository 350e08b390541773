// The permission requests waiting behind a session's card, oldest first. A request is appended,
// found by id, removed and taken from the front in constant time, so a long queue costs no more
// per request than a short one. Stored as a JSON array in that order.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Foundation/Json.h"
#include "Model/PermissionRequest.h"

namespace corvane {

class PermissionQueue {
public:
    using const_iterator = std::list<PermissionRequest>::const_iterator;

    PermissionQueue() = default;
    // A queue in the given order; a request whose id is queued already is kept too, as stored.
    PermissionQueue(std::vector<PermissionRequest> requests);  // NOLINT(google-explicit-constructor)
    PermissionQueue(std::initializer_list<PermissionRequest> requests);
    PermissionQueue(const PermissionQueue& other);
    PermissionQueue& operator=(const PermissionQueue& other);
    PermissionQueue(PermissionQueue&&) noexcept = default;
    PermissionQueue& operator=(PermissionQueue&&) noexcept = default;

    bool empty() const { return requests_.empty(); }
    std::size_t size() const { return requests_.size(); }
    const PermissionRequest& front() const { return requests_.front(); }
    const_iterator begin() const { return requests_.begin(); }
    const_iterator end() const { return requests_.end(); }

    bool contains(std::string_view id) const;
    // Appends the request unless one with its id is queued already; false then.
    bool append(PermissionRequest request);
    // Takes the oldest request out; the queue must not be empty.
    PermissionRequest takeFront();
    // Removes the oldest request with this id; false when none is queued.
    bool remove(std::string_view id);

    bool operator==(const PermissionQueue& other) const { return requests_ == other.requests_; }

private:
    void push(PermissionRequest request);
    // Drops the request at `position` from the index by id (the list keeps it).
    void unindex(const_iterator position);

    std::list<PermissionRequest> requests_;
    // Each id's requests, oldest first (a stored queue may hold an id twice).
    std::unordered_map<std::string, std::vector<std::list<PermissionRequest>::iterator>> byID_;
};

void fromJson(const JsonReader& r, PermissionQueue& out);
void toJson(JsonWriter& w, const PermissionQueue& value);

}  // namespace corvane
