/*
 * Builds a fresh window on fakes for each test and takes it down afterwards: the station file is
 * written first, then come the window, its features and the page, and only then is it shown.
 */
#include "support/ListRows.h"
#include "window/ActiveWindow.h"

#include "support/TestFiles.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>

void ActiveWindow::SetUp()
{
    const QString copy = dir.filePath(QStringLiteral("lista.dat"));
    WriteBytes(copy, LocalCopy());
    radio = StartedRadio(FakePlatform(copy, fakes));
    ASSERT_EQ(RowCount(*radio->Lista), ListedRows());
    features = StartWindowFeatures(*radio);
    page = new QLineEdit(fakes.web);
    page->setObjectName(QStringLiteral("page"));
    page->setFocusPolicy(Qt::StrongFocus);
    fakes.web->setFocusProxy(page);
    radio->show();
    radio->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(radio.get()));
}

QByteArray ActiveWindow::LocalCopy() const
{
    return "[INFO]\r\nVerzija=v1.1\r\n"
           "[Kavora]\r\nKavora Prva=http://127.0.0.1:9/prva\r\nKavora Druga=http://127.0.0.1:9/druga\r\n";
}

void ActiveWindow::TearDown()
{
    // The features go first, because they were started on the window that the next reset destroys.
    features.reset();
    radio.reset();
    QApplication::processEvents();
}
