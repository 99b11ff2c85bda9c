#include "Fakes.h"

void TFakePlayer::setURL(const QString& address)
{
    url = address;
    assigned << address;
    Report(PlayState::Transitioning);
}

void TFakePlayer::stop()
{
    ++stops;
    Report(PlayState::Stopped);
}

void TFakePlayer::Report(int newState, int newBitRate)
{
    state = newState;
    rate = newBitRate;
    emit StatusChange();
}

bool TFakeShell::Open(const QString& address)
{
    opened << address;
    return true;
}

TFakeWebPane::TFakeWebPane(QWidget* parent) : TWebPane(parent), page(new QWidget(this)) {}

TTransferOutcome TFakeTransfer::Get(const QString& url, QIODevice& sink)
{
    if (answer)
        return answer(url, sink);
    TTransferOutcome failed;
    failed.error = QStringLiteral("no answer");
    return failed;
}
