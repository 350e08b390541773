// The operation a drag receiver reports when a file is dragged out of the tray: a set of bits
// with the platform's drag-operation values.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace corvane {

struct TrayDragOperation {
    std::uint64_t rawValue = 0;

    constexpr TrayDragOperation() = default;
    constexpr explicit TrayDragOperation(std::uint64_t raw) : rawValue(raw) {}
    // The set of the listed members.
    constexpr TrayDragOperation(std::initializer_list<TrayDragOperation> members) {
        for (TrayDragOperation member : members) rawValue |= member.rawValue;
    }

    static const TrayDragOperation declined;  // the empty set: the drop was refused
    static const TrayDragOperation copy;
    static const TrayDragOperation link;
    static const TrayDragOperation generic;
    static const TrayDragOperation unspecified;
    static const TrayDragOperation move;
    static const TrayDragOperation delete_;  // "delete"

    constexpr bool isEmpty() const { return rawValue == 0; }
    // Every member of `other` is in this set.
    constexpr bool contains(TrayDragOperation other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr TrayDragOperation operator|(TrayDragOperation other) const {
        return TrayDragOperation(rawValue | other.rawValue);
    }
    constexpr TrayDragOperation operator&(TrayDragOperation other) const {
        return TrayDragOperation(rawValue & other.rawValue);
    }
    constexpr TrayDragOperation operator^(TrayDragOperation other) const {
        return TrayDragOperation(rawValue ^ other.rawValue);
    }
    // This set without the members of `other`.
    constexpr TrayDragOperation subtracting(TrayDragOperation other) const {
        return TrayDragOperation(rawValue & ~other.rawValue);
    }

    bool operator==(const TrayDragOperation&) const = default;
};

inline constexpr TrayDragOperation TrayDragOperation::declined(std::uint64_t{0});
inline constexpr TrayDragOperation TrayDragOperation::copy(std::uint64_t{1});
inline constexpr TrayDragOperation TrayDragOperation::link(std::uint64_t{2});
inline constexpr TrayDragOperation TrayDragOperation::generic(std::uint64_t{4});
inline constexpr TrayDragOperation TrayDragOperation::unspecified(std::uint64_t{8});
inline constexpr TrayDragOperation TrayDragOperation::move(std::uint64_t{16});
inline constexpr TrayDragOperation TrayDragOperation::delete_(std::uint64_t{32});

}  // namespace corvane
