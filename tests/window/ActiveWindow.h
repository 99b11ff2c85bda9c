#pragma once
#include "support/Fakes.h"
#include "Main.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A window on fakes, shown and active as the listener meets it, listing two
// stations. Its fake web page takes the focus through a widget it makes only
// after the window, as the real engine does.
class ActiveWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir dir;
    TFakes fakes;
    std::unique_ptr<TRadio> radio;
};
