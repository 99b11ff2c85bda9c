#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "playback/engine/MpvEngine.h"
#include "faults/Soak.h"
#include "playback/StationPlayer.h"
#include "support/TestStreams.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

// 500 station switches in one run, through the window and the real engine,
// between two icecast mounts: quick switches that cut starts short, and
// every 50th one waited for until it plays. The growth of resident memory
// is printed (goal: at most 10 MB).
TEST(StationSoak, FiveHundredStationSwitches)
{
    TTestStreams streams({QStringLiteral("/a.mp3=mp3:440"), QStringLiteral("/b.mp3=opus:660")});
    ASSERT_TRUE(streams.Ready());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.dat"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[INFO]\r\nVerzija=v1.1\r\n[Kavora]\r\nRadio A=" + streams.Url(QStringLiteral("/a.mp3")).toUtf8()
                   + "\r\nRadio B=" + streams.Url(QStringLiteral("/b.mp3")).toUtf8() + "\r\n");
    }
    TFakes fakes;
    TRadioPlatform platform = FakePlatform(path, fakes);
    const TMpvOptions engine{.output = TSoundOutput::File, .soundFile = dir.filePath(QStringLiteral("sound.wav"))};
    platform.MakePlayer = [engine](QObject* parent) -> TPlayer* {
        return new TStationPlayer(MpvEngines(engine), {}, {}, parent);
    };
    const auto radioStarted = StartedRadio(std::move(platform));
    TRadio& radio = *radioStarted;
    ASSERT_EQ(RowCount(*radio.Lista), 2);

    int switches = 0;
    int waitedFor = 0;
    int played = 0;
    auto switchTo = [&](int row, bool waitForSound) {
        MakeCurrent(*radio.Lista, row);
        radio.ListaDblClick();
        ++switches;
        if (!waitForSound) {
            Spin(20);
            return;
        }
        ++waitedFor;
        const QString name = CaptionAt(*radio.Lista, row);
        if (SpinUntil([&] { return radio.Status->text().startsWith(QStringLiteral("Status: Slusate ") + name + ' '); },
                      10000))
            ++played;
    };
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i)
            switchTo(switches % 2, (switches + 1) % 50 == 0);
    };
    run(20); // the engine's first start and caches before the first measurement
    const qint64 before = ResidentBytes();
    // Growth that levels off is working memory; growth at every step, a leak.
    QStringList steps;
    for (int i = 0; i < 4; ++i) {
        run(120);
        steps << QStringLiteral("%1: %2 MB").arg(switches).arg(double(ResidentBytes() - before) / 1e6, 0, 'f', 1);
    }
    switchTo(switches % 2, true);
    const qint64 after = ResidentBytes();

    EXPECT_EQ(switches, 501);
    EXPECT_EQ(played, waitedFor) << "a switch that was waited for did not play";
    EXPECT_EQ(radio.FRadio->Status().stationName, CaptionAt(*radio.Lista, (switches - 1) % 2));
    std::printf("[ figure ] %d station switches: resident memory %+.2f MB (from %.1f MB; goal: at most +10 MB;"
                " by switch %s)%s\n",
                switches, double(after - before) / 1e6, double(before) / 1e6,
                qPrintable(steps.join(QStringLiteral(", "))),
                kSanitizedBuild ? " [sanitized build: includes the sanitizer's quarantine]" : "");
}
