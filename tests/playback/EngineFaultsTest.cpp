// Faults of streams and servers against the real engine and the test HTTP
// server: items that end, playlists that lead back to themselves, bit rates
// no server could mean, no sound output, certificates that do not check out.
#include "playback/Listener.h"
#include "support/QtPrinting.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestStreams.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The first outcome the player reported, sound or failure; none within
// timeoutMs. Read from the states it told, not from its state now: an 8 s
// file written faster than real time is over 2-15 ms after its first sound,
// and a main thread held up that long (a loaded machine, a sanitized build)
// handles both reports in one pass, after which the state now is only
// MediaEnded.
std::optional<TPlayState> WaitForOutcome(TListener& listener, int timeoutMs)
{
    const auto outcome = [&]() -> std::optional<TPlayState> {
        const auto found = std::find_if(listener.states.begin(), listener.states.end(), [](TPlayState state) {
            return state == TPlayState::Playing || state == TPlayState::Ready;
        });
        return found == listener.states.end() ? std::nullopt : std::optional<TPlayState>(*found);
    };
    SpinUntil([&] { return outcome().has_value(); }, timeoutMs);
    return outcome();
}

} // namespace

TEST(EngineFaults, ItemOfKnownLengthIsPlayedOnceAndEnds)
{
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("two-seconds.wav")), 440, 2));
    // At the sound's own pace: written to a file, two seconds of sound can
    // end before the decoder has measured the rate the playing line waits for.
    TListener listener(/*realTime=*/true);
    listener.player->Play({QString(), site.http.Url(QStringLiteral("two-seconds.wav"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    const qint64 playingAt = listener.clock.elapsed();
    ASSERT_TRUE(listener.WaitFor(TPlayState::MediaEnded, 10000));
    EXPECT_GE(listener.clock.elapsed() - playingAt, 1000) << "played at its pace, not cut short";
    Spin(1200); // a try to open it again would come within a second
    EXPECT_EQ(listener.states,
              (std::vector<TPlayState>{TPlayState::Transitioning, TPlayState::Playing, TPlayState::MediaEnded}));
    EXPECT_EQ(site.http.RequestsFor(QStringLiteral("two-seconds.wav")), 1);
    // The line is left as it was while it played.
    EXPECT_EQ(listener.lines.size(), 2);
    EXPECT_TRUE(listener.lines.last().startsWith(QStringLiteral("Status: Slusate Tone")))
        << qPrintable(listener.lines.last());
}

TEST(EngineFaults, LiveStreamBehindAPlaylistWithALengthIsStillLive)
{
    // The PLS file announces its length; the stream it names does not, and
    // when it drops it is tried again rather than taken for a finished item.
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    TSite site;
    ASSERT_TRUE(site.http.Started());
    WriteBytes(site.File(QStringLiteral("live.pls")),
               "[playlist]\nNumberOfEntries=1\nFile1=" + streams.Url(QStringLiteral("/tone.mp3")).toUtf8() + "\n");
    TListener listener;
    listener.player->Play({QString(), site.http.Url(QStringLiteral("live.pls"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Playing, 10000));
    ASSERT_TRUE(streams.Command(QStringLiteral("kill /tone.mp3")));
    ASSERT_TRUE(listener.WaitFor(TPlayState::Transitioning, 5000));
    EXPECT_EQ(listener.states,
              (std::vector<TPlayState>{TPlayState::Transitioning, TPlayState::Playing, TPlayState::Transitioning}));
}

TEST(EngineFaults, NoSoundOutputFailsInsteadOfTryingForever)
{
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("tone.mp3")), 440, 8, Mp3At(128)));
    // A sound file the engine cannot create stands for a system without any
    // sound device or server.
    TListener listener(false, {}, {}, QStringLiteral("/nonexistent-kavora-folder/out.wav"));
    QElapsedTimer clock;
    clock.start();
    listener.player->Play({QString(), site.http.Url(QStringLiteral("tone.mp3"))});
    ASSERT_TRUE(listener.WaitFor(TPlayState::Ready, 10000)) << "state " << int(listener.player->Status().state);
    std::printf("[ figure ] no sound output: failure after %lld ms (goal: within 10000 ms)\n",
                static_cast<long long>(clock.elapsed()));
    Spin(300);
    EXPECT_EQ(listener.states, (std::vector<TPlayState>{TPlayState::Transitioning, TPlayState::Ready}));
}

// A double click (the press opens ahead, the activation plays) on playlists
// that lead back to themselves or nest too deep.
TEST(EngineFaults, PlaylistsLeadingBackOrTooDeepCostAFewRequests)
{
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("tone.mp3")), 440, 8, Mp3At(128)));
    const auto url = [&](const QString& name) { return site.http.Url(name).toUtf8(); };
    WriteBytes(site.File(QStringLiteral("a.m3u")), "#EXTM3U\n" + url(QStringLiteral("b.m3u")) + "\n");
    WriteBytes(site.File(QStringLiteral("b.m3u")), "#EXTM3U\n" + url(QStringLiteral("a.m3u")) + "\n");
    WriteBytes(site.File(QStringLiteral("self.pls")),
               "[playlist]\nNumberOfEntries=2\nFile1=" + url(QStringLiteral("self.pls"))
                   + "\nFile2=" + url(QStringLiteral("self.pls")) + "\n");
    WriteBytes(site.File(QStringLiteral("self.m3u")), url(QStringLiteral("self.m3u")) + "\n");
    // Chains of nested playlists, the last one naming the stream.
    for (int depth = 1; depth <= 5; ++depth)
        for (int level = 1; level <= depth; ++level)
            WriteBytes(site.File(QStringLiteral("chain%1-%2.m3u").arg(depth).arg(level)),
                       level == depth ? url(QStringLiteral("tone.mp3")) + "\n"
                                      : url(QStringLiteral("chain%1-%2.m3u").arg(depth).arg(level + 1)) + "\n");

    struct Case {
        const char* station;
        QStringList files; // the playlists whose requests are counted
        bool plays;
    };
    const Case cases[] = {
        {"a.m3u", {QStringLiteral("a.m3u"), QStringLiteral("b.m3u")}, false},
        {"self.pls", {QStringLiteral("self.pls")}, false},
        {"self.m3u", {QStringLiteral("self.m3u")}, false},
        // Three nested playlists, the station's own the first, as the resolver follows them.
        {"chain3-1.m3u", {}, true},
        {"chain4-1.m3u", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        std::vector<int> before;
        for (const QString& file : c.files)
            before.push_back(site.http.RequestsFor(file));
        TListener listener;
        QElapsedTimer clock;
        clock.start();
        listener.player->HeadStart(site.http.Url(QString::fromUtf8(c.station)));
        listener.player->Play({QString(), site.http.Url(QString::fromUtf8(c.station))});
        // A sanitized build on a busy machine takes seconds for what takes ms.
        ASSERT_TRUE(WaitForOutcome(listener, 30000).has_value());
        const qint64 took = clock.elapsed();
        Spin(200);
        EXPECT_EQ(listener.lastPlayingAt >= 0, c.plays);
        if (!c.plays) {
            EXPECT_EQ(listener.player->Status().state, TPlayState::Ready);
        }
        int requests = 0;
        for (qsizetype i = 0; i < c.files.size(); ++i) {
            const int forFile = site.http.RequestsFor(c.files[i]) - before[size_t(i)];
            EXPECT_LE(forFile, 2) << qPrintable(c.files[i]);
            requests += forFile;
        }
        if (!c.files.isEmpty())
            std::printf("[ figure ] %s: failed after %d requests in %lld ms\n", c.station, requests,
                        static_cast<long long>(took));
    }
}

TEST(EngineFaults, ImplausibleAnnouncedBitRateGivesWayToTheMeasuredOne)
{
    // Live 128 kbit/s stations announcing what the case says, and a 64 kbit/s
    // file from the test HTTP server for forms icecast would not pass on.
    const char* const announced[] = {"96", "100001", "0", "-128", "abc", "1000000000000"};
    QStringList sources;
    for (const char* rate : announced)
        sources << QStringLiteral("/br%1.mp3=mp3:440:2:%2").arg(sources.size()).arg(QString::fromUtf8(rate));
    TTestStreams streams(sources);
    ASSERT_TRUE(streams.Ready());
    TSite site;
    ASSERT_TRUE(site.http.Started());
    ASSERT_TRUE(EncodeTone(site.File(QStringLiteral("tone64.mp3")), 440, 8, Mp3At(64)));
    const auto live = [&](int i) { return streams.Url(QStringLiteral("/br%1.mp3").arg(i)); };
    const auto file = [&](const char* rate) {
        return site.http.Url(QStringLiteral("_icytitle/tone64.mp3?br=") + QString::fromUtf8(rate));
    };
    struct Case {
        const char* what;
        QString address;
        int bitRate;
    };
    const Case cases[] = {
        {"96", live(0), 96000},
        {"100001", live(1), 128000},
        {"0", live(2), 128000},
        {"-128", live(3), 128000},
        {"abc", live(4), 128000},
        {"10^12", live(5), 128000},
        {"96,96", file("96,96"), 96000},
        {"100000", file("100000"), 100000000},
        {"99999999999999999", file("99999999999999999"), 64000},
        {"empty", file(""), 64000},
    };
    // All at once, each engine in real time to no output; what each said of
    // its rate, first sound included.
    struct Heard {
        std::unique_ptr<TMpvEngine> engine = std::make_unique<TMpvEngine>(SoundNowhere());
        std::vector<int> rates;
        bool playing = false;
    };
    std::vector<Heard> heard(std::size(cases));
    for (size_t i = 0; i < heard.size(); ++i) {
        Heard& h = heard[i];
        QObject::connect(h.engine.get(), &TEngine::Playing, [&h](int rate) {
            h.playing = true;
            h.rates.push_back(rate);
        });
        QObject::connect(h.engine.get(), &TEngine::BitRateChanged, [&h](int rate) { h.rates.push_back(rate); });
        h.engine->Open(cases[i].address);
    }
    const auto known = [&] {
        return std::all_of(heard.begin(), heard.end(),
                           [](const Heard& h) { return h.playing && h.engine->BitRate() != 0; });
    };
    EXPECT_TRUE(SpinUntil(known, 10000));
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Heard& h = heard[i];
        ASSERT_FALSE(h.rates.empty());
        // Only the first sound may come before the rate is known.
        for (size_t at = 1; at < h.rates.size(); ++at)
            EXPECT_NE(h.rates[at], 0);
        EXPECT_NEAR(h.rates.back(), cases[i].bitRate, 1500); // measured: within a few bits of the encoder's
        EXPECT_EQ(h.rates.back(), h.engine->BitRate());
    }
}

namespace {

// A test certificate authority, a server certificate it signed for
// 127.0.0.1, and a self-signed one for another host name.
struct TTestCertificates {
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    bool made = false;

    TTestCertificates()
    {
        const QString key = QStringLiteral("ec:") + Path("params.pem");
        WriteBytes(Path("good.ext"), "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n");
        made = OpenSsl({"ecparam", "-name", "prime256v1", "-out", Path("params.pem")})
            && OpenSsl({"req", "-x509", "-newkey", key, "-nodes", "-days", "2", "-subj", "/CN=Kavora Test CA",
                        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
                        "-keyout", Path("ca.key"), "-out", Path("ca.pem")})
            && OpenSsl({"req", "-newkey", key, "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", Path("good.key"), "-out",
                        Path("good.csr")})
            && OpenSsl({"x509", "-req", "-in", Path("good.csr"), "-CA", Path("ca.pem"), "-CAkey", Path("ca.key"),
                        "-CAcreateserial", "-days", "2", "-extfile", Path("good.ext"), "-out", Path("good.pem")})
            && OpenSsl({"req", "-x509", "-newkey", key, "-nodes", "-days", "2", "-subj", "/CN=other.example", "-addext",
                        "subjectAltName=DNS:other.example", "-keyout", Path("bad.key"), "-out", Path("bad.pem")});
    }

private:
    static bool OpenSsl(std::initializer_list<QString> arguments)
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels); // and unread: its chatter is no news
        openssl.start(QStringLiteral("openssl"), QStringList(arguments));
        return openssl.waitForFinished(20000) && openssl.exitStatus() == QProcess::NormalExit
            && openssl.exitCode() == 0;
    }
};

} // namespace

TEST(EngineFaults, HttpsStationsPlayOnlyFromCertificatesThatCheckOut)
{
    TTestCertificates certificates;
    ASSERT_TRUE(certificates.made) << "openssl could not make the certificates";
    QTemporaryDir root;
    ASSERT_TRUE(EncodeTone(root.filePath(QStringLiteral("tone.mp3")), 440, 8, Mp3At(128)));
    const auto serve = [&](const char* certificate) {
        return std::make_unique<THttpTestServer>(
            root.path(),
            QStringList{QStringLiteral("--tls-cert"), certificates.Path(certificate), QStringLiteral("--tls-key"),
                        certificates.Path(QByteArray(certificate).replace(".pem", ".key").constData())});
    };
    const auto good = serve("good.pem");
    const auto bad = serve("bad.pem");
    ASSERT_TRUE(good->Started());
    ASSERT_TRUE(bad->Started());
    // An ASX on each server naming that server's stream: the playlist resolver fetches it.
    WriteBytes(root.filePath(QStringLiteral("good.asx")),
               "<asx version=\"3.0\"><entry><ref href=\"" + good->Url(QStringLiteral("tone.mp3")).toUtf8()
                   + "\"/></entry></asx>");
    WriteBytes(root.filePath(QStringLiteral("bad.asx")),
               "<asx version=\"3.0\"><entry><ref href=\"" + bad->Url(QStringLiteral("tone.mp3")).toUtf8()
                   + "\"/></entry></asx>");

    // The test authority is trusted only where a case says so: by the
    // engine through its options, by the resolver through this process's
    // default configuration.
    const QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
    QSslConfiguration withTestAuthority = systemOnly;
    withTestAuthority.addCaCertificates(QSslCertificate::fromPath(certificates.Path("ca.pem")));
    struct Case {
        const char* what;
        QString address;
        bool trustTestAuthority;
        TPlayState state;
    };
    const Case cases[] = {
        {"a certificate from a trusted authority", good->Url(QStringLiteral("tone.mp3")), true, TPlayState::Playing},
        {"a certificate from an authority the system does not know", good->Url(QStringLiteral("tone.mp3")), false,
         TPlayState::Ready},
        {"a self-signed certificate for another name", bad->Url(QStringLiteral("tone.mp3")), true, TPlayState::Ready},
        {"a playlist from a trusted server", good->Url(QStringLiteral("good.asx")), true, TPlayState::Playing},
        {"a playlist from a server with a bad certificate", bad->Url(QStringLiteral("good.asx")), true,
         TPlayState::Ready},
        {"a trusted playlist naming a stream with a bad certificate", good->Url(QStringLiteral("bad.asx")), true,
         TPlayState::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSslConfiguration::setDefaultConfiguration(c.trustTestAuthority ? withTestAuthority : systemOnly);
        TMpvOptions engine;
        if (c.trustTestAuthority)
            engine.caFile = certificates.Path("ca.pem");
        TListener listener(false, {}, engine);
        listener.player->Play({QString(), c.address});
        const std::optional<TPlayState> outcome = WaitForOutcome(listener, 10000);
        ASSERT_TRUE(outcome.has_value()) << "states " << testing::PrintToString(listener.states) << " after "
                                         << listener.clock.elapsed() << " ms";
        EXPECT_EQ(*outcome, c.state);
        if (c.state == TPlayState::Playing) {
            // An 8 s file, written faster than real time: it may all be there
            // already, so wait for enough of it, not for more.
            ASSERT_TRUE(SpinUntil(
                [&] {
                    const TWavSound sound = ReadWav(listener.wav);
                    return sound.sampleRate > 0 && sound.samples.size() >= size_t(sound.sampleRate) * 8 / 10;
                },
                10000));
            EXPECT_NEAR(listener.Tone(), 440, 5);
        }
    }
    QSslConfiguration::setDefaultConfiguration(systemOnly);
}
