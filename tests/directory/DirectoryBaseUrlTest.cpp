/*
 * Checks which address the directory is fetched from: the one in the environment variable when it
 * is usable, else the one built in. The first test runs a table of values through
 * DirectoryBaseUrl, and the second checks that RealPlatform carries the same result.
 */
#include "directory/DirectoryBaseUrl.h"
#include "Program.h"
#include "directory/DownloadTestSupport.h"

#include <gtest/gtest.h>

TEST(DirectoryBaseUrl, TakesAnHttpAddressFromTheEnvironmentAndIgnoresAnythingElse)
{
    const QString builtIn = QStringLiteral(KAVORA_DEFAULT_DIRECTORY_URL);
    ASSERT_TRUE(builtIn.endsWith('/'));
    struct Case {
        const char* value; // nullptr: not set
        QString expected;
    };
    // An accepted value loses the blanks around it and gains a final slash if it has none, but its
    // scheme keeps its case. A missing host is enough to fall back.
    const Case cases[] = {
        {nullptr, builtIn},
        {"", builtIn},
        {"http://127.0.0.1:8080", QStringLiteral("http://127.0.0.1:8080/")},
        {"https://radio.example/dir/", QStringLiteral("https://radio.example/dir/")},
        {"  http://127.0.0.1:8080/x  ", QStringLiteral("http://127.0.0.1:8080/x/")},
        {"HTTP://127.0.0.1:8080/", QStringLiteral("HTTP://127.0.0.1:8080/")},
        {"ftp://127.0.0.1/", builtIn},
        {"file:///etc/", builtIn},
        {"http:///no-host", builtIn},
        {"127.0.0.1:8080", builtIn},
        {"javascript:alert(1)", builtIn},
        {"not an address", builtIn},
    };
    // qgetenv gives an empty array both for an unset variable and for an empty one, so wasSet is
    // needed to restore the right state.
    const QByteArray saved = qgetenv("KAVORA_DIRECTORY_URL");
    const bool wasSet = qEnvironmentVariableIsSet("KAVORA_DIRECTORY_URL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value)
            qputenv("KAVORA_DIRECTORY_URL", c.value);
        else
            qunsetenv("KAVORA_DIRECTORY_URL");
        EXPECT_EQ(DirectoryBaseUrl(), c.expected);
    }
    if (wasSet)
        qputenv("KAVORA_DIRECTORY_URL", saved);
    else
        qunsetenv("KAVORA_DIRECTORY_URL");
}

TEST(DirectoryBaseUrl, IsWhatTheProgramFetchesFrom)
{
    qputenv("KAVORA_DIRECTORY_URL", "http://127.0.0.1:8080");
    EXPECT_EQ(RealPlatform().DirectoryBaseUrl, QStringLiteral("http://127.0.0.1:8080/"));
    qunsetenv("KAVORA_DIRECTORY_URL");
}
