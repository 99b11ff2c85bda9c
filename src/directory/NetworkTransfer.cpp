#include "directory/NetworkTransfer.h"

#include "directory/ContentDecoder.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

namespace {

constexpr int kMaxRedirects = 5;
constexpr qint64 kBlockSize = 64 * 1024;

int HttpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccess(int status) { return status >= 200 && status < 300; }

constexpr int kNotModified = 304;

// One GET in flight: moves the body into the sink as it arrives and stops
// the transfer at the first limit it passes.
class TRunningGet {
public:
    TRunningGet(QNetworkReply& reply, QIODevice& sink, const TTransferLimits& limits, bool conditional)
        : reply_(reply), sink_(sink), limits_(limits), conditional_(conditional)
    {
        phase_.setSingleShot(true);
        whole_.setSingleShot(true);
        QObject::connect(&phase_, &QTimer::timeout, [this] { Fail(phaseFailure_); });
        QObject::connect(&whole_, &QTimer::timeout,
                         [this] { Fail(QStringLiteral("the transfer took too long")); });
        QObject::connect(&reply_, &QNetworkReply::socketStartedConnecting, [this] { ArmConnectLimit(); });
        QObject::connect(&reply_, &QNetworkReply::redirected, [this] { ArmConnectLimit(); });
        QObject::connect(&reply_, &QNetworkReply::requestSent, [this] { ArmIdleLimit(); });
        QObject::connect(&reply_, &QNetworkReply::metaDataChanged, [this] { CheckHeaders(); });
        QObject::connect(&reply_, &QNetworkReply::readyRead, [this] { MoveBody(); });
        ArmConnectLimit();
        whole_.start(limits_.total);
    }

    // Blocks until the reply has finished, then tells how it went.
    TTransferOutcome Wait()
    {
        if (!reply_.isFinished()) {
            // User input too: the loading window's close and Ctrl+Q are how
            // a listener leaves a start-up that waits for the server.
            QEventLoop loop;
            QObject::connect(&reply_, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!reply_.isFinished()) // the loop was told to quit from outside
            Fail(QStringLiteral("the transfer was interrupted"));
        if (failure_.isEmpty())
            MoveBody(); // whatever came with the end
        if (failure_.isEmpty() && reply_.error() == QNetworkReply::NoError && IsSuccess(HttpStatus(reply_))) {
            // A compressed body may be as long as announced and still cut
            // short: only its own end says it is whole.
            const TContentDecoder* decoder = Decoder();
            if (decoder != nullptr && !decoder->Whole())
                failure_ = QStringLiteral("the compressed body was cut short");
        }
        phase_.stop();
        whole_.stop();

        TTransferOutcome outcome;
        outcome.httpStatus = HttpStatus(reply_);
        outcome.notModified = conditional_ && outcome.httpStatus == kNotModified;
        outcome.lastModified = reply_.header(QNetworkRequest::LastModifiedHeader).toDateTime();
        if (!failure_.isEmpty())
            outcome.error = failure_;
        else if (reply_.error() != QNetworkReply::NoError) // a body shorter than announced is one
            outcome.error = reply_.errorString();
        else if (!IsSuccess(outcome.httpStatus) && !outcome.notModified)
            outcome.error = QStringLiteral("HTTP status %1").arg(outcome.httpStatus);
        outcome.complete = outcome.error.isEmpty();
        if (!outcome.complete)
            outcome.notModified = false;
        return outcome;
    }

    void Abandon() { Fail(QStringLiteral("the listener left")); }

private:
    void ArmConnectLimit()
    {
        phaseFailure_ = QStringLiteral("the server could not be reached in time");
        phase_.start(limits_.connect);
    }

    void ArmIdleLimit()
    {
        phaseFailure_ = QStringLiteral("the server stopped sending");
        phase_.start(limits_.idle);
    }

    void CheckHeaders()
    {
        if (!failure_.isEmpty())
            return;
        ArmIdleLimit();
        // The length on the wire, compressed or not; the decoded bytes are
        // counted as they come (MoveBody).
        const QVariant announced = reply_.header(QNetworkRequest::ContentLengthHeader);
        if (IsSuccess(HttpStatus(reply_)) && announced.isValid() && announced.toLongLong() > limits_.maxBodyBytes)
            Fail(QStringLiteral("the body is larger than %1 bytes").arg(limits_.maxBodyBytes));
    }

    void MoveBody()
    {
        if (!failure_.isEmpty())
            return;
        ArmIdleLimit();
        // Only the final answer's body is the resource; an error page is not.
        if (!IsSuccess(HttpStatus(reply_))) {
            reply_.skip(reply_.bytesAvailable());
            return;
        }
        TContentDecoder* decoder = Decoder();
        if (decoder == nullptr)
            return;
        const auto store = [this](std::string_view decoded) {
            const auto n = qint64(decoded.size());
            if (received_ + n > limits_.maxBodyBytes) {
                Fail(QStringLiteral("the body is larger than %1 bytes").arg(limits_.maxBodyBytes));
                return false;
            }
            if (sink_.write(decoded.data(), n) != n) {
                Fail(QStringLiteral("the body could not be stored"));
                return false;
            }
            received_ += n;
            return true;
        };
        std::array<char, kBlockSize> block;
        while (reply_.bytesAvailable() > 0) {
            const qint64 n = reply_.read(block.data(), qint64(block.size()));
            if (n <= 0)
                break;
            if (!decoder->Feed(std::string_view(block.data(), std::size_t(n)), store)) {
                Fail(QStringLiteral("the compressed body is damaged")); // unless the sink already failed it
                return;
            }
        }
    }

    // The decoder for the final answer's body, made at its first bytes;
    // none, and the transfer failed, when its encoding is not one we read.
    TContentDecoder* Decoder()
    {
        if (!decoder_) {
            const QByteArray header = reply_.rawHeader("Content-Encoding");
            const auto encoding =
                TContentDecoder::FromHeader(std::string_view(header.constData(), std::size_t(header.size())));
            if (!encoding) {
                Fail(QStringLiteral("the body's encoding is not one this program reads"));
                return nullptr;
            }
            decoder_.emplace(*encoding);
        }
        return &*decoder_;
    }

    void Fail(const QString& why)
    {
        if (!failure_.isEmpty())
            return;
        failure_ = why;
        phase_.stop();
        whole_.stop();
        reply_.abort();
    }

    QNetworkReply& reply_;
    QIODevice& sink_;
    const TTransferLimits& limits_;
    const bool conditional_;
    QTimer phase_; // the connect limit, then the idle limit
    QTimer whole_;
    QString phaseFailure_;
    QString failure_;
    qint64 received_ = 0; // decoded bytes
    std::optional<TContentDecoder> decoder_;
};

} // namespace

TNetworkTransfer::TNetworkTransfer(TTransferLimits limits) : limits_(limits)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

TTransferOutcome TNetworkTransfer::Get(const QString& url, QIODevice& sink)
{
    return GetIfModifiedSince(url, QDateTime(), sink);
}

TTransferOutcome TNetworkTransfer::GetIfModifiedSince(const QString& url, const QDateTime& since, QIODevice& sink)
{
    if (Abandoned()) {
        TTransferOutcome abandoned;
        abandoned.error = QStringLiteral("the listener left");
        return abandoned;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Kavora"));
    // Asked for by us, so Qt hands over the body as it came and we inflate
    // it: Qt's own inflation takes a cut stream for a whole one.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    if (since.isValid())
        request.setHeader(QNetworkRequest::IfModifiedSinceHeader, since);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    reply->setReadBufferSize(kBlockSize);
    TRunningGet get(*reply, sink, limits_, since.isValid());
    stopRunning_ = [&get] { get.Abandon(); };
    const std::unique_ptr<std::function<void()>, void (*)(std::function<void()>*)> clear(
        &stopRunning_, [](std::function<void()>* stop) { *stop = nullptr; });
    return get.Wait();
}

void TNetworkTransfer::Abandon()
{
    TTransfer::Abandon();
    if (stopRunning_)
        stopRunning_();
}
