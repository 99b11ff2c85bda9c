#include "platform/TerminationSignals.h"
#include "support/Wait.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

void (*Disposition(int number))(int)
{
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

} // namespace

// Each of the signals that ask a program to end arrives on the event loop;
// the process goes on until the program has shut down as it chooses.
TEST(TerminationSignals, EachRequestToEndArrivesOnTheEventLoop)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        // What was there before: ignored, as under nohup.
        std::signal(number, SIG_IGN);
        {
            TTerminationSignals endRequests;
            int requests = 0;
            QObject::connect(&endRequests, &TTerminationSignals::Requested, [&] { ++requests; });
            raise(number);
            EXPECT_EQ(requests, 0) << "not inside the signal handler";
            EXPECT_TRUE(SpinUntil([&] { return requests == 1; }, 5000));
            // A second one while the shutdown runs ends the program as it would have without us.
            EXPECT_EQ(Disposition(number), SIG_DFL);
        }
        EXPECT_EQ(Disposition(number), SIG_IGN) << "put back as it was";
        std::signal(number, SIG_DFL);
    }
}
