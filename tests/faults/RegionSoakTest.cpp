#include "support/Fakes.h"
#include "Main.h"
#include "faults/Soak.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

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
            lista += QByteArray("Radio ") + region + ' ' + QByteArray::number(i) + "=http://127.0.0.1:9/"
                     + region + QByteArray::number(i) + "|128k\r\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.dat"));
    WriteBytes(path, lista);

    TFakes fakes;
    TRadio radio(FakePlatform(path, fakes));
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
    ASSERT_EQ(radio.Lista->topLevelItemCount(), 2 + 41);
    EXPECT_EQ(radio.Lista->topLevelItem(2)->text(0),
              QString(QChar(0x00A4)) + ' ' + last->objectName());
    for (const QPushButton* button : buttons)
        EXPECT_EQ(button->isChecked(), button == last) << button->objectName().toStdString();

    std::printf("[ figure ] 500 region clicks: resident memory %+.2f MB (from %.1f MB; goal: at most +10 MB)%s\n",
                double(after - before) / 1e6, double(before) / 1e6,
                kSanitizedBuild ? " [sanitized build: includes the sanitizer's quarantine]" : "");
}
