// The index of the first of `count` entries under each key, in one flat open-addressing table of
// entry numbers: the sweep rules index a few thousand records per sample, so this keeps it to one
// allocation and reads each key from the entries themselves. Internal to the sweep rules.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "System/ProcessRecord.h"

namespace corvane {

inline constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// `KeyAt` gives the key of entry i, for i below `count`.
template <class KeyAt, class Hash = std::hash<std::remove_cvref_t<std::invoke_result_t<KeyAt, std::size_t>>>>
class FirstIndex {
public:
    using Key = std::remove_cvref_t<std::invoke_result_t<KeyAt, std::size_t>>;

    FirstIndex(std::size_t count, KeyAt keyAt)
        : keyAt_(std::move(keyAt)), slots_(std::bit_ceil(count * 2 + 2)), mask_(slots_.size() - 1), first_(count, 0) {
        for (std::size_t entry = 0; entry < count; ++entry) {
            const Key& key = keyAt_(entry);
            const std::size_t hash = spread(Hash{}(key));
            Slot& slot = slots_[position(key, hash)];
            if (slot.entry == 0) {
                slot = Slot{entry + 1, hash};
                first_[entry] = 1;
            }
        }
    }

    // The first entry with this key, or kNoEntry.
    std::size_t find(const Key& key) const { return slots_[position(key, spread(Hash{}(key)))].entry - 1; }
    // The same, trying `guess` first: two lists of one machine's processes mostly keep the same
    // order, so the entry after the last one found is usually the answer, and costs no probe.
    std::size_t find(const Key& key, std::size_t guess) const {
        if (guess < first_.size() && first_[guess] && keyAt_(guess) == key) return guess;
        return find(key);
    }
    // Whether no earlier entry has the same key.
    bool isFirst(std::size_t entry) const { return first_[entry] != 0; }

private:
    struct Slot {
        std::size_t entry = 0;  // entry + 1; 0 for an empty slot
        std::size_t hash = 0;   // compared before the entry's key is read
    };

    static std::size_t spread(std::size_t hash) {
        const std::size_t mixed = hash * 0x9e3779b97f4a7c15ULL;
        return mixed ^ (mixed >> 32);
    }

    // The slot holding the key's entry, or the empty slot where it would go. The table is never
    // more than half full, so the probe ends.
    std::size_t position(const Key& key, std::size_t hash) const {
        std::size_t at = hash & mask_;
        while (slots_[at].entry != 0 && !(slots_[at].hash == hash && keyAt_(slots_[at].entry - 1) == key)) {
            at = (at + 1) & mask_;
        }
        return at;
    }

    KeyAt keyAt_;
    std::vector<Slot> slots_;
    std::size_t mask_;
    std::vector<unsigned char> first_;
};

// The keys of sweep records by position, for indexing them.
struct RecordPid {
    const std::vector<ProcessRecord>& records;
    std::int32_t operator()(std::size_t i) const { return records[i].identity.pid; }
};
struct RecordIdentity {
    const std::vector<ProcessRecord>& records;
    const ProcessRecord::Identity& operator()(std::size_t i) const { return records[i].identity; }
};
using RecordsByPid = FirstIndex<RecordPid>;
using RecordsByIdentity = FirstIndex<RecordIdentity>;

inline RecordsByPid recordsByPid(const std::vector<ProcessRecord>& records) {
    return RecordsByPid(records.size(), RecordPid{records});
}
inline RecordsByIdentity recordsByIdentity(const std::vector<ProcessRecord>& records) {
    return RecordsByIdentity(records.size(), RecordIdentity{records});
}

}  // namespace corvane
