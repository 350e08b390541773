/*
 * Checks AppDisplayName::readable, which builds a capitalized app name from a dot-separated bundle
 * identifier, and the exact-match table that AppDisplayName::known returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "Clipboard/AppDisplayName.h"

namespace corvane {
namespace {

TEST(AppDisplayNameTest, ReadableNamesFromBundleIdentifiers) {
    struct Case {
        std::string bundleID, name;
    };
    // The expected names show the rules: a trailing generic word such as desktop, macos, electron,
    // osx, gui or app, in any case, is passed over when another component remains; hyphen and
    // underscore pieces become spaced words; and an identifier that yields no word, such as
    // com.example.--, comes back unchanged.
    const Case cases[] = {
        {"com.bitwarden.desktop", "Bitwarden"},
        {"in.sinew.Enpass-Desktop", "Enpass"},
        {"com.lastpass.LastPass", "LastPass"},
        {"com.dashlane.Dashlane", "Dashlane"},
        {"net.antelle.keeweb", "Keeweb"},
        {"com.nordpass.macos", "Nordpass"},
        {"com.proton.pass.electron", "Pass"},
        {"com.agilebits.onepassword-osx", "Onepassword"},
        {"com.1password.1password", "1password"},
        {"app", "App"},
        {"com.app", "App"},
        {"", ""},
        {"...", "..."},
        {"com.apple.Safari", "Safari"},
        {"com.microsoft.VSCode", "VSCode"},
        {"org.mozilla.firefox", "Firefox"},
        {"com.example.my-cool_tool-gui", "My Cool Tool"},
        {"io.example.\u00DFtest", "SStest"},
        {"com..example..notes", "Notes"},
        {"com.example.--", "com.example.--"},
        {"com.example.\u00E9clair", "\u00C9clair"},
        {"com.example.bad\xFF", "Bad\uFFFD"},
        {"COM.Example.APP", "Example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundleID);
        EXPECT_EQ(AppDisplayName::readable(c.bundleID), c.name);
    }
}

TEST(AppDisplayNameTest, KnownNamesAreLookedUpExactly) {
    const auto& known = AppDisplayName::known();
    // The table holds 13 entries, and its keys match with letter case. Its spellings, such as
    // KeeWeb, differ from what readable gives for the same identifier.
    EXPECT_EQ(known.size(), 13u);
    EXPECT_EQ(known.at("net.antelle.keeweb"), "KeeWeb");
    EXPECT_EQ(known.at("com.nordpass.macos"), "NordPass");
    EXPECT_EQ(known.at("com.proton.pass.electron"), "Proton Pass");
    EXPECT_EQ(known.at("com.strongbox.mac.strongbox"), "Strongbox");
    EXPECT_FALSE(known.contains("COM.bitwarden.desktop"));
}

}  // namespace
}  // namespace corvane
