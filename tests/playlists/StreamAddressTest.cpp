/*
 * Checks two functions on address strings: IsPlayableStreamAddress, which accepts certain network
 * schemes with a host and turns down the rest, and EngineAddress, which gives the form handed on
 * for playing. Each check stands alone, with no state or order between them.
 */
#include "playlists/StreamAddress.h"

#include <gtest/gtest.h>

TEST(StreamAddress, OnlyNetworkStreamsArePlayable)
{
    struct Case {
        const char* address;
        bool playable;
    };
    // Letter case and surrounding blanks are tolerated, but a line break inside is not, even after
    // a good http address. A bare host without a scheme is refused rather than completed.
    const Case cases[] = {
        {"http://radio.example/live.mp3", true},
        {"HTTPS://radio.example:8443/live", true},
        {"mms://media.example/radio", true},
        {"mmsh://media.example/radio", true},
        {"mmst://media.example/radio", true},
        {"rtsp://media.example/radio", true},
        {"rtmp://media.example/live/radio", true},
        {"  http://radio.example/live  ", true},
        {"mms://", false}, // the player's initial address: no host
        {"http://", false},
        {"", false},
        {"/home/user/music.mp3", false},
        {"C:\\Windows\\notepad.exe", false},
        {"file:///etc/passwd", false},
        {"data:audio/mpeg;base64,AAAA", false},
        {"av://lavfi:sine", false},
        {"lavfi://sine", false},
        {"edl://%10%/dev/zero", false},
        {"memory://hello", false},
        {"ftp://files.example/a.mp3", false},
        {"ytdl://something", false},
        {"http://radio.example/a\nfile:///etc/passwd", false},
        {"radio.example/live.mp3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlayableStreamAddress(QString::fromUtf8(c.address)), c.playable) << c.address;
}

TEST(StreamAddress, MmsIsPlayedAsMmsh)
{
    EXPECT_EQ(EngineAddress(QStringLiteral("mms://media.example/radio")), QStringLiteral("mmsh://media.example/radio"));
    EXPECT_EQ(EngineAddress(QStringLiteral("MMS://media.example/radio")), QStringLiteral("mmsh://media.example/radio"));
    // Only the mms scheme is exchanged; mmst names its own transport and must come through
    // unchanged.
    EXPECT_EQ(EngineAddress(QStringLiteral("mmst://media.example/radio")),
              QStringLiteral("mmst://media.example/radio"));
    // Other schemes keep their text and lose only the blanks around it.
    EXPECT_EQ(EngineAddress(QStringLiteral(" http://radio.example/live ")),
              QStringLiteral("http://radio.example/live"));
}
