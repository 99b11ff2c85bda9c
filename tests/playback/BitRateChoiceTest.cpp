// Which bit rate is shown, from what the engine reports: values in, shown
// rate out, without an engine.
#include "playback/engine/BitRateChoice.h"

#include <gtest/gtest.h>
#include <variant>
#include <vector>

namespace {

// Kept as text, in kbit/s, so that a case can hold what no number could: a list such as "128,128",
// letters, or nothing at all.
struct Announce {
    const char* icyBr;
};
// In bit/s, unlike the announced text: 96000 here equals an announced "96".
struct Nominal {
    int64_t rate;
};
struct Measure {
    int64_t rate;
};
// Carries no value; its place among the measurements is what counts, since the first measurement
// after it is left out.
struct NewLink {};
using Report = std::variant<Announce, Nominal, Measure, NewLink>;

// Makes the one call that matches the report. The last branch takes whatever is left, so a kind
// added to the variant needs a branch of its own or it would count as a new link.
void Tell(TBitRateChoice& choice, const Report& report)
{
    if (const auto* a = std::get_if<Announce>(&report))
        choice.Announced(a->icyBr);
    else if (const auto* n = std::get_if<Nominal>(&report))
        choice.Nominal(n->rate);
    else if (const auto* m = std::get_if<Measure>(&report))
        choice.Measured(m->rate);
    else
        choice.NewLink();
}

} // namespace

TEST(BitRateChoice, ShowsTheAnnouncedThenTheHeadersThenAMeasuredAverage)
{
    // The expected rate is in bit/s, and 0 means that no rate is known.
    struct Case {
        const char* what;
        std::vector<Report> reports;
        int shown;
    };
    // The order of the reports matters. In the waver case 30000 is dropped as the first
    // measurement, 128000 is shown, and 127000 to 129000 lie within one percent of it, so 128000
    // stays. In the odd one, 140000 is dropped as the new link's first, and 90000 alone does not
    // replace 131000.
    const Case cases[] = {
        {"nothing known yet", {}, 0},
        {"announced", {Announce{"128"}}, 128000},
        {"announced twice over", {Announce{"128,128"}}, 128000},
        {"announced over the header and the measurements",
         {Nominal{96000}, Measure{24000}, Measure{90000}, Announce{"64"}},
         64000},
        {"announced zero: not announced", {Announce{"0"}, Nominal{96000}}, 96000},
        {"announced negative", {Announce{"-128"}, Measure{30000}, Measure{127000}}, 127000},
        {"announced as letters", {Announce{"abc"}}, 0},
        {"announced beyond 100 Mbit/s", {Announce{"99999999999999999"}}, 0},
        {"announced, then no longer", {Announce{"128"}, Announce{""}, Nominal{160000}}, 160000},
        {"the header's nominal rate", {Nominal{96000}}, 96000},
        {"the header's over the measurements of a chained Vorbis stream",
         {Nominal{96000}, Measure{26000}, Measure{24000}, NewLink{}, Measure{90000}, Measure{24000}},
         96000},
        {"a header rate under 1 kbit/s names none", {Nominal{999}}, 0},
        {"the first measurement alone is left out", {Measure{24000}}, 0},
        {"measured, from the second on", {Measure{24000}, Measure{131000}}, 131000},
        {"measured under 1 kbit/s: never shown", {Measure{500}, Measure{999}, Measure{0}}, 0},
        {"a CBR waver is no change",
         {Measure{30000}, Measure{128000}, Measure{127000}, Measure{129000}, Measure{127500}},
         128000},
        {"a later average further off than a few percent replaces it",
         {Measure{30000}, Measure{128000}, Measure{64000}, Measure{64000}, Measure{64000}, Measure{64000},
          Measure{64000}, Measure{64000}, Measure{64000}, Measure{64000}},
         64000},
        {"one odd measurement moves nothing",
         {Measure{30000}, Measure{131000}, NewLink{}, Measure{140000}, Measure{90000}},
         131000},
        {"a new link's first measurement is left out, its next ones count",
         {Measure{30000}, Measure{131000}, Measure{131000}, NewLink{}, Measure{24000}, Measure{96000}, Measure{96000}},
         96000},
        {"a new link keeps the shown rate until it is measured", {Measure{30000}, Measure{131000}, NewLink{}}, 131000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, as the choice builds on earlier reports and would carry a
        // rate over into the next case.
        TBitRateChoice choice;
        for (const Report& report : c.reports)
            Tell(choice, report);
        // Read only after the last report, so a case that must check a rate along the way needs a
        // shorter list of its own.
        EXPECT_EQ(choice.Shown(), c.shown);
    }
}
