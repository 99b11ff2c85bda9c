/*
 * Turns the activation of a list row into at most one call, to the player or the shell, picked by
 * the row's kind.
 */
#include "window/ActivateSelection.h"

#include "playback/Player.h"
#include "shell/Shell.h"

void ActivateSelection(const TDirectoryRow* selected, TPlayer& player, TShell& shell)
{
    if (selected == nullptr)
        return;
    switch (selected->kind) {
    case TRowKind::Link:
        // An address that fails this test is passed over silently.
        if (IsWebAddress(selected->address))
            shell.Open(selected->address);
        break;
    case TRowKind::Station:
        player.Play({selected->caption, selected->address});
        break;
    case TRowKind::Heading:
        break;
    }
}
