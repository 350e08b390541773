// The index of the first entry under each key, in one flat open-addressing table: the sweep rules
// index a few thousand records per sample, so this avoids a node allocation per record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

template <class Key, class Hash = std::hash<Key>>
class FirstIndex {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // Room for `expected` keys at most half full.
    explicit FirstIndex(std::size_t expected) : slots_(std::bit_ceil(expected * 2 + 2)), mask_(slots_.size() - 1) {}

    // Records `index` under `key` unless the key has an index already; gives the key's index.
    std::size_t insert(const Key& key, std::size_t index) {
        Slot& slot = slots_[position(key)];
        if (slot.index == none) {
            slot.key = key;
            slot.index = index;
        }
        return slot.index;
    }

    // The index recorded under `key`, or `none`.
    std::size_t find(const Key& key) const { return slots_[position(key)].index; }

private:
    struct Slot {
        Key key{};
        std::size_t index = none;
    };

    static std::size_t spread(std::size_t hash) {
        std::uint64_t h = static_cast<std::uint64_t>(hash) * 0x9e3779b97f4a7c15ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    // The slot holding `key`, or the empty slot where it would go. The table is never more than
    // half full, so the probe ends.
    std::size_t position(const Key& key) const {
        std::size_t at = spread(Hash{}(key)) & mask_;
        while (slots_[at].index != none && !(slots_[at].key == key)) at = (at + 1) & mask_;
        return at;
    }

    std::vector<Slot> slots_;
    std::size_t mask_;
};

}  // namespace corvane
