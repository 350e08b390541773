// Whether a pasteboard change is remembered, and as what, from its type identifiers and its
// writer alone: content marked transient, concealed or generated, content of ignored types and
// content from ignored applications (the password managers by default) is never taken.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

// Why a pasteboard change is not remembered.
struct ClipboardSkipReason {
    struct MarkedPrivate {
        std::string type;  // the marker found
        bool operator==(const MarkedPrivate&) const = default;
    };
    struct IgnoredType {
        std::string type;
        bool operator==(const IgnoredType&) const = default;
    };
    struct IgnoredApp {
        std::string bundleID;
        bool operator==(const IgnoredApp&) const = default;
    };
    // Given by the application when the content is over its size limit.
    struct TooLarge {
        std::int64_t bytes;
        bool operator==(const TooLarge&) const = default;
    };
    // Given by the application when the content it read is empty.
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    // No type the history can hold.
    struct Unsupported {
        bool operator==(const Unsupported&) const = default;
    };
    using Value = std::variant<MarkedPrivate, IgnoredType, IgnoredApp, TooLarge, Empty, Unsupported>;
    Value value;

    bool operator==(const ClipboardSkipReason&) const = default;
};

// What to do with a pasteboard change.
struct ClipboardDecision {
    struct Skip {
        ClipboardSkipReason reason;
        bool operator==(const Skip&) const = default;
    };
    struct TakeText {
        bool operator==(const TakeText&) const = default;
    };
    struct TakeImage {
        bool operator==(const TakeImage&) const = default;
    };
    struct TakeFile {
        bool operator==(const TakeFile&) const = default;
    };
    using Value = std::variant<Skip, TakeText, TakeImage, TakeFile>;
    Value value;

    bool operator==(const ClipboardDecision&) const = default;
};

struct PasteboardClassifier {
    // The markers of the shared convention among pasteboard tools for content that must not be
    // recorded; no setting turns them off.
    static const std::set<std::string>& alwaysIgnoredTypes();
    // The usual starting values of the two sets.
    static const std::set<std::string>& defaultIgnoredTypes();
    static const std::set<std::string>& defaultIgnoredApps();
    // The types the history can hold, by what is taken.
    static const std::set<std::string>& fileTypes();
    static const std::set<std::string>& textTypes();
    static const std::set<std::string>& imageTypes();

    std::set<std::string> ignoredTypes{};  // exact, case-sensitive type identifiers
    std::set<std::string> ignoredApps{};   // exact bundle identifiers of writers

    bool operator==(const PasteboardClassifier&) const = default;

    // Types in the pasteboard's order. A privacy marker anywhere wins, then an ignored type
    // (the first listed), then an ignored writer; otherwise a file is preferred over text and
    // text over an image, whatever their order; anything else is unsupported.
    ClipboardDecision decide(const std::vector<std::string>& types,
                             const std::optional<std::string>& sourceBundleID) const;
};

}  // namespace corvane
