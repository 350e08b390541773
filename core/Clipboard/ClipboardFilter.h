// The five views of the clipboard list (everything, text, links, images, files), each with its
// label, symbol and empty-list message. The raw value, also the filter's id and JSON form, is
// the case name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Clipboard/ClipboardItem.h"
#include "Foundation/RawValue.h"

namespace corvane {

enum class ClipboardFilter { all, text, links, images, files };

inline constexpr RawValueTable<ClipboardFilter, 5> kClipboardFilterRawValues({
    {ClipboardFilter::all, "all"},
    {ClipboardFilter::text, "text"},
    {ClipboardFilter::links, "links"},
    {ClipboardFilter::images, "images"},
    {ClipboardFilter::files, "files"},
});

inline constexpr std::array<ClipboardFilter, 5> kAllClipboardFilters = kClipboardFilterRawValues.cases();

std::string_view toString(ClipboardFilter filter);
template <>
std::optional<ClipboardFilter> fromString<ClipboardFilter>(std::string_view rawValue);

namespace ClipboardFilters {

// The raw value capitalised: "All", "Text", "Links", "Images", "Files".
std::string_view label(ClipboardFilter filter);
// The system symbol's name, such as "square.grid.2x2".
std::string_view symbol(ClipboardFilter filter);
// What an empty filtered list says.
std::string_view emptyMessage(ClipboardFilter filter);
// Text takes code and prose, links the links among texts; images and files their own items.
bool matches(ClipboardFilter filter, const ClipboardItem& item);

}  // namespace ClipboardFilters
}  // namespace corvane
