/*
 * Keeps the assigned address and a play state; setURL and stop announce their change, while close
 * returns to 0 silently.
 */
#include "MpvPlayer.h"

// Placeholder until the engine is wired in.
TMpvPlayer::TMpvPlayer(QObject* parent) : TPlayer(parent) {}
TMpvPlayer::~TMpvPlayer() = default;

void TMpvPlayer::setURL(const QString& url)
{
    url_ = url;
    state_ = PlayState::Transitioning;
    emit StatusChange();
}

void TMpvPlayer::stop()
{
    state_ = PlayState::Stopped;
    emit StatusChange();
}

void TMpvPlayer::close() { state_ = 0; }
