#pragma once
#include "support/Fakes.h"
#include "Main.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A window on fakes, shown and active as the listener meets it, listing two
// stations. Its fake web page takes the focus through a widget made only
// after the window (`page`), as the real engine's is: a text field, the
// kind of page element that takes typed keys as its own.
class ActiveWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir dir;
    TFakes fakes;
    std::unique_ptr<TRadio> radio;
    QLineEdit* page = nullptr;
};
