// Whether a copied text looks like a link, code or prose, by its looks alone, so the clipboard
// list can mark texts and filter by kind.
#pragma once

#include <string_view>

namespace corvane {

enum class ClipboardTextKind { link, code, prose };

namespace ClipboardTextKinds {

// The kind of a text: a link when, trimmed, it is one word starting with "https://",
// "http://", "ftp://", "mailto:" or "file://" in any case; code when it starts like a shell
// line or a path, starts with a command, carries a flag (up to 199 characters), or is dense
// with "{", "}", ";", "|" and "="; prose otherwise, the empty text included.
ClipboardTextKind of(std::string_view text);

}  // namespace ClipboardTextKinds
}  // namespace corvane
