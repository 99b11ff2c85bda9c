#pragma once
#include "directory/Transfer.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QtGlobal>
#include <chrono>
#include <memory>
#include <vector>

// How long and how much a transfer may take before it counts as failed. The
// defaults are the program's; tests shorten them.
struct TTransferLimits {
    std::chrono::milliseconds connect{10'000}; // from the start (or a redirect) until the request is sent
    std::chrono::milliseconds idle{10'000};    // without a byte from the server, once the request is out
    std::chrono::milliseconds total{30'000};   // for the whole transfer, redirects included
    qint64 maxBodyBytes = 16 * 1024 * 1024;
};

class TRunningGet;

// The transfer over Qt Network: agent "Kavora", the system's proxy settings,
// at most 5 redirects and never from https to http, gzip and deflate asked
// for and inflated on the way (maxBodyBytes counts the inflated bytes; a
// compressed body is complete only when its stream ended). A GET runs on
// the program's event loop; its end is told on a later turn of it, so a
// caller never sees its `done` run inside Start.
class TNetworkTransfer : public TTransfer {
public:
    explicit TNetworkTransfer(TTransferLimits limits = {});
    ~TNetworkTransfer() override;
    const TTransferLimits& Limits() const { return limits_; }
    void Start(const QString& url, const QDateTime& since, QIODevice& sink, TDone done) override;
    void Abandon() override;

private:
    void End(TRunningGet* get);

    TTransferLimits limits_;
    QObject context_; // what the ends are told through; none is told once the transfer is gone
    QNetworkAccessManager manager_;
    std::vector<std::unique_ptr<TRunningGet>> running_;
};
