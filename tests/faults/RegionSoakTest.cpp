#include "support/Fakes.h"
#include "support/ListRows.h"
#include "Main.h"
#include "faults/Soak.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The most resident memory this process has had since the last reset.
qint64 PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The peak starts again from the memory resident now.
bool ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

// 500 region clicks in one run: each reloads the list from the local copy.
// The growth of resident memory is printed (goal: at most 10 MB).
TEST(RegionSoak, FiveHundredRegionClicks)
{
    QByteArray lista = "[INFO]\r\nVerzija=v1.1\r\n[LINKS]\r\nPortal=http://127.0.0.1:9/\r\n"
                       "[Kavora]\r\nKavora Pop=http://127.0.0.1:9/pop\r\n";
    const char* regions[] = {"BiH", "CG", "CRO", "MK", "SLO", "SRB", "OSTALI"};
    for (const char* region : regions) {
        lista += QByteArray("[") + region + "]\r\n\xA4 " + region + "=\r\n";
        for (int i = 0; i < 40; ++i)
            lista += QByteArray("Radio ") + region + ' ' + QByteArray::number(i) + "=http://127.0.0.1:9/" + region
                + QByteArray::number(i) + "|128k\r\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.dat"));
    WriteBytes(path, lista);

    TFakes fakes;
    const auto radioStarted = StartedRadio(FakePlatform(path, fakes));
    TRadio& radio = *radioStarted;
    const QList<QPushButton*> buttons = radio.RegionButtons();
    auto clickRound = [&](int clicks) {
        for (int i = 0; i < clicks; ++i)
            buttons[i % buttons.size()]->click();
    };
    clickRound(21); // every button a few times before the first measurement
    const qint64 before = ResidentBytes();
    clickRound(500);
    const qint64 after = ResidentBytes();

    // The last click was OSTALI's: the two fixed sections, then its own.
    const QPushButton* last = buttons[(21 + 500 - 1) % buttons.size()];
    EXPECT_TRUE(last->isChecked());
    ASSERT_EQ(RowCount(*radio.Lista), 2 + 41);
    EXPECT_EQ(CaptionAt(*radio.Lista, 2), QString(QChar(0x00A4)) + ' ' + last->objectName());
    for (const QPushButton* button : buttons)
        EXPECT_EQ(button->isChecked(), button == last) << button->objectName().toStdString();

    std::printf("[ figure ] 500 region clicks: resident memory %+.2f MB (from %.1f MB; goal: at most +10 MB)%s\n",
                double(after - before) / 1e6, double(before) / 1e6,
                kSanitizedBuild ? " [sanitized build: includes the sanitizer's quarantine]" : "");
}

// 60 clicks of a region with 1 000 000 stations, 50 ms apart: each comes while
// the load of the one before is still running. The loads must not pile up
// inside each other: neither the peak nor what stays afterwards may exceed
// what one load of that region takes by more than 20 MB.
TEST(RegionSoak, SixtyClicksDuringALongLoadTakeTheMemoryOfOneLoad)
{
    constexpr int kStations = 1000000;
    constexpr int kClicks = 60;
    QByteArray lista = "[INFO]\r\nVerzija=v1.1\r\n[LINKS]\r\nPortal=http://127.0.0.1:9/\r\n[BiH]\r\n";
    lista.reserve(kStations * 48);
    for (int i = 0; i < kStations; ++i)
        lista += "Radio BiH " + QByteArray::number(i) + "=http://127.0.0.1:9/bih/" + QByteArray::number(i) + "\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.dat"));
    WriteBytes(path, lista);

    TFakes fakes;
    const auto radioStarted = StartedRadio(FakePlatform(path, fakes));
    TRadio& radio = *radioStarted;
    ASSERT_EQ(RowCount(*radio.Lista), 1 + kStations);

    int loaded = 0;
    QObject::connect(&radio, &TRadio::ListLoaded, [&] { ++loaded; });
    const auto loadRegion = [&] {
        const int before = loaded;
        radio.BiH->click();
        return SpinUntil([&] { return loaded > before; }, 60000);
    };

    // One load of the region on its own.
    ASSERT_TRUE(loadRegion());
    ResidentBytes();
    ASSERT_TRUE(ResetPeakResident());
    ASSERT_TRUE(loadRegion());
    const qint64 singlePeak = PeakResidentBytes();
    const qint64 singleAfter = ResidentBytes();

    // The burst: a timer of its own for each click, since Qt never fires a
    // timer again inside its own handler.
    ASSERT_TRUE(ResetPeakResident());
    QEventLoop burst;
    int clicks = 0;
    int clicksDuringALoad = 0;
    int loadedAtLastClick = -1;
    for (int i = 0; i < kClicks; ++i)
        QTimer::singleShot(50 * (i + 1), &radio, [&] {
            // A list still filling: the click comes during a load.
            if (RowCount(*radio.Lista) < 1 + kStations)
                ++clicksDuringALoad;
            const int click = ++clicks;
            if (click == kClicks)
                loadedAtLastClick = loaded;
            radio.BiH->click();
            if (click == kClicks)
                burst.quit();
        });
    burst.exec();
    // Then the last click's list comes whole.
    ASSERT_TRUE(SpinUntil([&] { return loaded > loadedAtLastClick; }, 60000));
    const qint64 burstPeak = PeakResidentBytes();
    const qint64 burstAfter = ResidentBytes();

    EXPECT_EQ(RowCount(*radio.Lista), 1 + kStations);
    EXPECT_TRUE(radio.BiH->isChecked());
    std::printf("[ figure ] %d clicks (%d during a load) of a %d-station region: peak %+.1f MB, after %+.1f MB "
                "against one load (peak %.1f MB, after %.1f MB)%s\n",
                kClicks, clicksDuringALoad, kStations, double(burstPeak - singlePeak) / 1e6,
                double(burstAfter - singleAfter) / 1e6, double(singlePeak) / 1e6, double(singleAfter) / 1e6,
                kSanitizedBuild ? " [sanitized build: includes the sanitizer's quarantine]" : "");
    EXPECT_GT(clicksDuringALoad, kClicks / 2); // the burst did overlap the loads
    if (!kSanitizedBuild) {                    // the sanitizer's quarantine holds freed memory
        EXPECT_LT(burstPeak - singlePeak, 20'000'000);
        EXPECT_LT(burstAfter - singleAfter, 20'000'000);
    }
}
