// The log of ended permission gates, newest first, kept to a capacity by its owner. The raw
// material of rule suggestions and rule provenance.
#pragma once

#include <cstddef>
#include <vector>

#include "Foundation/Json.h"
#include "Policy/GateRecord.h"

namespace corvane {

struct GateLog {
    // The number of records the application keeps.
    static constexpr std::size_t defaultCapacity = 500;

    std::vector<GateRecord> records;  // newest first; taken as given, never reordered here

    bool operator==(const GateLog&) const = default;

    // Puts the record first, then drops the oldest records beyond `capacity` (all of them at 0).
    void append(GateRecord record, std::size_t capacity);
    void clear();
};

// The gates file: {"records": [...]}, newest first.
void fromJson(const JsonReader& r, GateLog& out);
void toJson(JsonWriter& w, const GateLog& value);

}  // namespace corvane
