/*
 * Tells the kind of a drag over the tray from the type identifiers it offers, and words the
 * refusal for kinds the tray does not take. classify tests the whole list for one group at a time,
 * in a fixed order of precedence, so the order of the identifiers in the drag decides only which
 * one an unknown kind is named after. isSupported and explanation both read the chosen case.
 */
#include "Tray/TrayDropKind.h"

#include <algorithm>
#include <array>

#include "Foundation/Overloaded.h"
#include "Foundation/Text.h"

namespace corvane {

namespace {

constexpr std::string_view kFileIdentifier = "public.file-url";
constexpr std::array<std::string_view, 9> kImageIdentifiers = {
    "public.image",       "public.png",           "public.jpeg",     "public.tiff", "public.heic",
    "com.compuserve.gif", "org.webmproject.webp", "com.google.webp", "public.webp",
};
constexpr std::array<std::string_view, 2> kLinkIdentifiers = {"public.url", "public.url-name"};
constexpr std::array<std::string_view, 6> kTextIdentifiers = {
    "public.utf8-plain-text", "public.plain-text", "public.text", "public.html", "public.rtf", "NSStringPboardType",
};

// The name an empty list is refused under.
constexpr std::string_view kUnnamed = "That";

template <std::size_t N>
bool isIn(const std::array<std::string_view, N>& set, std::string_view identifier) {
    return std::find(set.begin(), set.end(), identifier) != set.end();
}

bool isImage(std::string_view identifier) {
    // Any identifier that ends in ".webp" also counts as an image, even one that is not in the
    // list above.
    return isIn(kImageIdentifiers, identifier) || identifier.ends_with(".webp");
}

bool anyOf(const std::vector<std::string>& identifiers, bool (*test)(std::string_view)) {
    return std::any_of(identifiers.begin(), identifiers.end(), [&](const std::string& id) { return test(id); });
}

}  // namespace

TrayDropKind::TrayDropKind(Case value) : value_(std::move(value)) {}

TrayDropKind TrayDropKind::classify(const std::vector<std::string>& typeIdentifiers) {
    // Each test scans the whole list, so ["public.utf8-plain-text", "public.file-url"] is Files,
    // not Text.
    if (anyOf(typeIdentifiers, [](std::string_view id) { return id == kFileIdentifier; })) return Files{};
    if (anyOf(typeIdentifiers, isImage)) return ImageData{};
    if (anyOf(typeIdentifiers, [](std::string_view id) { return isIn(kLinkIdentifiers, id); })) return WebLink{};
    // No test above matches an empty list. This check must come before front() below, which an
    // empty list has no element for.
    if (typeIdentifiers.empty()) return Unknown{std::string(kUnnamed)};
    if (anyOf(typeIdentifiers, [](std::string_view id) { return isIn(kTextIdentifiers, id); })) return Text{};
    // Named after the first identifier in the drag's order: ["x.one", "x.two"] gives
    // Unknown{"x.one"}.
    return Unknown{typeIdentifiers.front()};
}

bool TrayDropKind::isSupported() const {
    return std::holds_alternative<Files>(value_) || std::holds_alternative<ImageData>(value_);
}

std::optional<std::string> TrayDropKind::explanation() const {
    return std::visit(
        Overloaded{
            [](const Unknown& unknown) -> std::optional<std::string> {
                // The identifier comes from another application: it is shown as valid text, and
                // an empty one is not left as a sentence without a subject.
                std::string name =
                    unknown.identifier.empty() ? std::string(kUnnamed) : corvane::Text::sanitized(unknown.identifier);
                // Reached also for an Unknown built with an empty identifier, such as from the
                // list [""]; its name becomes "That".
                return name + " isn't a file, so the tray can't hold it.";
            },
            [](const Files&) -> std::optional<std::string> { return std::nullopt; },
            [](const ImageData&) -> std::optional<std::string> { return std::nullopt; },
            [](const WebLink&) -> std::optional<std::string> {
                return "That's a link with no image behind it. Drag the picture itself, or save it first.";
            },
            [](const Text&) -> std::optional<std::string> { return "That's text, not a file. The tray holds files."; },
        },
        value_);
}

}  // namespace corvane
