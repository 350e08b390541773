// What a drag over the tray offers, told from the type identifiers it carries: files and image
// data can be taken; a link, text or anything else is refused with a sentence that says why.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

class TrayDropKind {
public:
    // A kind the tray does not handle, with the identifier its refusal names.
    struct Unknown {
        std::string identifier;
        bool operator==(const Unknown&) const = default;
    };
    struct Files {
        bool operator==(const Files&) const = default;
    };
    struct WebLink {
        bool operator==(const WebLink&) const = default;
    };
    // Image data without a file behind it.
    struct ImageData {
        bool operator==(const ImageData&) const = default;
    };
    struct Text {
        bool operator==(const Text&) const = default;
    };
    using Case = std::variant<Unknown, Files, WebLink, ImageData, Text>;

    TrayDropKind(Case value);  // NOLINT(google-explicit-constructor): a case is a kind
    template <class C>
    requires std::is_constructible_v<Case, C> &&(!std::is_same_v<std::decay_t<C>, Case>)TrayDropKind(C value)
        : TrayDropKind(Case(std::move(value))) {}  // NOLINT(google-explicit-constructor)

    // The types the tray's drop target watches for, in the order it registers them.
    static constexpr std::array<std::string_view, 8> watchedTypeIdentifiers = {
        "public.file-url", "public.url",  "public.png", "public.tiff",
        "com.adobe.pdf",   "public.html", "public.rtf", "public.utf8-plain-text",
    };

    // The kind of a drag offering these identifiers, in the drag's order. Files anywhere in the
    // list win, then image data, then a link; an empty list is unknown as "That".
    static TrayDropKind classify(const std::vector<std::string>& typeIdentifiers);

    const Case& value() const { return value_; }
    // Only files and image data can be put on the shelf.
    bool isSupported() const;
    // Why the tray refuses the drop; nothing for a kind it takes.
    std::optional<std::string> explanation() const;

    bool operator==(const TrayDropKind&) const = default;

private:
    Case value_;
};

}  // namespace corvane
