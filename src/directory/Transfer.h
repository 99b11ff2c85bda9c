#pragma once
#include <QIODevice>
#include <QString>

// The internet layer the directory download goes through: one blocking GET
// whose body is written to `sink` block by block as it arrives.
struct TTransferOutcome {
    bool complete = false; // 2xx, body as long as announced, within every limit
    int httpStatus = 0;
    QString error;
};

class TTransfer {
public:
    virtual ~TTransfer() = default;
    virtual TTransferOutcome Get(const QString& url, QIODevice& sink) = 0;
};
