// What a screen reader is told of a status change beyond the status line.
#include "window/StatusSpeech.h"

#include <gtest/gtest.h>

namespace {

// Each row is one change from a status to the next with the exact list to be spoken, where an
// empty list means silence. Stopping is spoken from Playing and Transitioning, but not from Ready,
// MediaEnded or Stopped, where nothing was running any more.
TEST(StatusSpeech, ANewTitleOnceAndAStopInAWord)
{
    const QString name = QStringLiteral("Radio Tuzla");
    const QString song = QStringLiteral("Dino Merlin - Kremen");
    // Leaves the bit rate at 0, so the one case about a changed rate spells out its status in
    // full. A title left out is empty.
    const auto at = [&](TPlayState state, const QString& title = {}) { return TPlayerStatus{state, 0, name, title}; };
    const struct {
        const char* what;
        TPlayerStatus before, now;
        QStringList spoken;
    } cases[] = {
        {"a new title", at(TPlayState::Playing), at(TPlayState::Playing, song), {song}},
        {"the same title told again", at(TPlayState::Playing, song), at(TPlayState::Playing, song), {}},
        {"the rate comes, the title stays",
         at(TPlayState::Playing, song),
         {TPlayState::Playing, 128000, name, song},
         {}},
        {"the title goes", at(TPlayState::Playing, song), at(TPlayState::Playing), {}},
        {"stopped while playing", at(TPlayState::Playing, song), at(TPlayState::Stopped, song), {"Zaustavljeno"}},
        {"stopped while opening", at(TPlayState::Transitioning), at(TPlayState::Stopped), {"Zaustavljeno"}},
        {"stopped again", at(TPlayState::Stopped), at(TPlayState::Stopped), {}},
        {"stopped after a failure", at(TPlayState::Ready), at(TPlayState::Stopped), {}},
        {"stopped after the end", at(TPlayState::MediaEnded), at(TPlayState::Stopped), {}},
        {"a failure: the status line says it", at(TPlayState::Transitioning), at(TPlayState::Ready), {}},
    };
    // EXPECT rather than ASSERT lets the later cases run after a failure.
    for (const auto& c : cases)
        EXPECT_EQ(SpokenOnStatusChange(c.before, c.now), c.spoken) << c.what;
}

} // namespace
