#include "platform/BrokenPipes.h"

#include <csignal>

namespace {
// A caught signal goes back to its default in a program started by exec; an
// ignored one would stay ignored there.
void NothingToDo(int) {}
} // namespace

void SurviveBrokenPipes()
{
    struct sigaction action = {};
    action.sa_handler = NothingToDo;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
