#include "NetworkTransfer.h"

// Placeholder until the download is built.
TTransferOutcome TNetworkTransfer::Get(const QString&, QIODevice&)
{
    TTransferOutcome outcome;
    outcome.error = QStringLiteral("not connected");
    return outcome;
}
