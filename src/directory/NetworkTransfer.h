#pragma once
#include "Transfer.h"

// The transfer over Qt Network.
class TNetworkTransfer : public TTransfer {
public:
    TTransferOutcome Get(const QString& url, QIODevice& sink) override;
};
