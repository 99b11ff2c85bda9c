// A double click on a station row plays it through the real engine, and the
// window's status line follows, as a listener sees it.
#include "support/ListRows.h"
#include "window/EffectLabel.h"
#include "support/Fakes.h"
#include "Main.h"
#include "playback/Listener.h"
#include "playback/StationPlayer.h"
#include "support/TestStreams.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

// One station is played from the window down to real mpv engines, with the sound written to a file
// that can be measured. The web pane, shell, transfer and message boxes are fakes, so the player
// and the window are what is under test. The platform has to be filled in completely before it is
// moved into the started radio. After the stop button the line is empty, yet the player's status
// still names the station.
TEST(WindowPlayback, DoubleClickPlaysTheStationAndStopEmptiesTheLine)
{
    TTestStreams streams({QStringLiteral("/tone.mp3=mp3:440")});
    ASSERT_TRUE(streams.Ready());
    QTemporaryDir dir;
    const QString wav = SoundFileIn(dir);

    const QByteArray directory =
        "[INFO]\r\nVerzija=v1.1\r\n[BiH]\r\nRadio Ton=" + streams.Url(QStringLiteral("/tone.mp3")).toUtf8() + "\r\n";
    const QString localCopy = dir.filePath(QStringLiteral("lista.dat"));
    {
        // The braces destroy the QFile, which flushes and closes it, before the radio is started
        // with this path. The fake transfer answers with the same bytes, so both sources list the
        // same station.
        QFile file(localCopy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(directory);
    }
    TRadioPlatform p;
    p.MakePlayer = [wav](QObject* parent) -> TPlayer* {
        return new TStationPlayer(MpvEngines(SoundTo(wav)), {}, {}, parent);
    };
    p.MakeWebPane = [](QWidget* parent) -> TWebPane* { return new TFakeWebPane(parent); };
    p.Shell = std::make_unique<TFakeShell>();
    auto transfer = std::make_unique<TFakeTransfer>();
    transfer->answer = [directory](const QString&, QIODevice& sink) {
        sink.write(directory);
        TTransferOutcome ok;
        ok.complete = true;
        ok.httpStatus = 200;
        return ok;
    };
    p.Transfer = std::move(transfer);
    p.MessageBoxes = std::make_unique<TFakeMessageBoxes>();
    p.DirectoryBaseUrl = QStringLiteral("http://127.0.0.1:1/");
    p.LocalCopyPath = localCopy;
    const auto radioStarted = StartedRadio(std::move(p));
    TRadio& radio = *radioStarted;

    const QModelIndex row = RowWithCaption(*radio.Lista, QStringLiteral("Radio Ton"));
    ASSERT_TRUE(row.isValid());
    MakeCurrent(*radio.Lista, row.row());
    QStringList lines;
    // Keeps the line's text at each change, since the opening message is already replaced when the
    // wait below ends. The collected texts also explain a timeout.
    QObject::connect(radio.FRadio, &TPlayer::StatusChange, [&] { lines << radio.Status->text(); });
    emit radio.Lista->doubleClicked(row);

    const QString playing = QStringLiteral("Status: Slusate Radio Ton sa brzinom od 128 Kbit/s..");
    ASSERT_TRUE(SpinUntil([&] { return radio.Status->text() == playing; }, 10000)) << qPrintable(lines.join(u'|'));
    EXPECT_EQ(lines.first(), QStringLiteral("Status: Kavora Radio pokusava otvoriti Radio Ton.."));
    ASSERT_TRUE(WaitForMoreSound(wav, 1.0));
    // 440 is the tone named in the stream's description above, with 5 allowed either way.
    EXPECT_NEAR(TailFrequency(ReadWav(wav), 0.5), 440, 5);

    radio.StopBTN->click();
    EXPECT_EQ(radio.Status->text(), QString());
    EXPECT_EQ(radio.FRadio->Status().stationName, QStringLiteral("Radio Ton"));
}
