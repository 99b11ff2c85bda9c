#pragma once
#include "support/Fakes.h"
#include "Main.h"
#include "features/WindowFeatures.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A window on fakes, with the features the program adds to it, shown and
// active as the listener meets it, listing two stations. Its fake web page takes the focus through a widget made only
// after the window (`page`), as the real engine's is: a text field, the
// kind of page element that takes typed keys as its own.
class ActiveWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The local copy the window starts on and how many rows it lists: two
    // stations, unless a test says otherwise.
    virtual QByteArray LocalCopy() const;
    virtual int ListedRows() const { return 2; }

    QTemporaryDir dir;
    TFakes fakes;
    std::unique_ptr<TRadio> radio;
    std::unique_ptr<TWindowFeatures> features;
    QLineEdit* page = nullptr;
};
