/*
 * Keeps the records newest first by inserting at the front, and stores the log as one "records"
 * field.
 */
#include "Policy/GateLog.h"

#include <utility>

namespace corvane {

void GateLog::append(GateRecord record, std::size_t capacity) {
    records.insert(records.begin(), std::move(record));
    // E.g. capacity 500 with 500 records: the insert makes 501, and the resize drops the oldest.
    if (records.size() > capacity) records.resize(capacity);
}

void GateLog::clear() { records.clear(); }

void fromJson(const JsonReader& r, GateLog& out) { out.records = r.required<std::vector<GateRecord>>("records"); }

void toJson(JsonWriter& w, const GateLog& value) {
    w.emptyObject();
    w.field("records", value.records);
}

}  // namespace corvane
