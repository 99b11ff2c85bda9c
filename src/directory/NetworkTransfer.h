#pragma once
#include "directory/Transfer.h"

#include <QtGlobal>
#include <chrono>
#include <functional>

// How long and how much a transfer may take before it counts as failed. The
// defaults are the program's; tests shorten them.
struct TTransferLimits {
    std::chrono::milliseconds connect{10'000}; // from the start (or a redirect) until the request is sent
    std::chrono::milliseconds idle{10'000};    // without a byte from the server, once the request is out
    std::chrono::milliseconds total{30'000};   // for the whole transfer, redirects included
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

// The transfer over Qt Network: agent "Kavora", the system's proxy settings,
// at most 5 redirects and never from https to http, gzip and deflate asked
// for and inflated on the way (maxBodyBytes counts the inflated bytes; a
// compressed body is complete only when its stream ended). Get() runs a
// local event loop, so the caller blocks until the transfer ends; the events
// it handles meanwhile (the loading window's close) may abandon it.
class TNetworkTransfer : public TTransfer {
public:
    explicit TNetworkTransfer(TTransferLimits limits = {});
    const TTransferLimits& Limits() const { return limits_; }
    TTransferOutcome Get(const QString& url, QIODevice& sink) override;
    TTransferOutcome GetIfModifiedSince(const QString& url, const QDateTime& since, QIODevice& sink) override;
    void Abandon() override;

private:
    TTransferLimits limits_;
    std::function<void()> stopRunning_; // set while a GET runs
};
