#pragma once

// A write to a pipe or socket whose reader has gone fails with an error
// instead of ending the program: on POSIX systems SIGPIPE would end it on
// the spot, silently and without a core (a start given words, its standard
// error a pipe already closed, vanished with it). The signal is caught by a
// handler that does nothing, not ignored, so the programs this one starts
// (the desktop's browser) get it as usual. Called first thing in main.
void SurviveBrokenPipes();
