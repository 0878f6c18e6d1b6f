// SPDX-License-Identifier: Apache-2.0
// The text converters between Qt and the program's locale-encoded strings.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/LocalText.h"

namespace {

TEST(LocalText, TextSurvivesTheRoundTripWhole)
{
    const std::string texts[] = {
        "",
        "Laser 4 (second floor)",
        "Gr\xC3\xBC\xC3\x9F"
        "e, \xC3\x86r\xC3\xB8",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "  blanks\tkept  ",
        std::string("before\0after", 12),
    };
    for (const std::string& text : texts) {
        const QString q = FromLocal(text);
        // The locale's encoding is UTF-8 for Qt on this platform.
        EXPECT_EQ(q, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) << text;
        EXPECT_EQ(ToLocal(q), text);
    }
}

TEST(LocalText, CharactersAreCountedNotBytes)
{
    EXPECT_EQ(FromLocal("\xC3\xBC\xC3\x9F").size(), 2);
    EXPECT_EQ(ToLocal(QString(QChar(0x00FC))).size(), 2u);
}

} // namespace
