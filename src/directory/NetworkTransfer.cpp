#include "directory/NetworkTransfer.h"

#include "directory/ContentDecoder.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

constexpr int kMaxRedirects = 5;
constexpr qint64 kBlockSize = 64 * 1024;

int HttpStatus(const QNetworkReply& reply) { return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

bool IsSuccess(int status) { return status >= 200 && status < 300; }

constexpr int kNotModified = 304;

} // namespace

// One GET in flight: moves the body into the sink as it arrives and stops
// the transfer at the first limit it passes.
class TRunningGet {
public:
    TRunningGet(std::unique_ptr<QNetworkReply> reply, QIODevice& sink, const TTransferLimits& limits, bool conditional,
                TTransfer::TDone done)
        : owned_(std::move(reply)), reply_(*owned_), sink_(sink), limits_(limits), conditional_(conditional),
          done_(std::move(done))
    {
        phase_.setSingleShot(true);
        whole_.setSingleShot(true);
        QObject::connect(&phase_, &QTimer::timeout, [this] { Fail(phaseFailure_); });
        QObject::connect(&whole_, &QTimer::timeout, [this] { Fail(QStringLiteral("the transfer took too long")); });
        QObject::connect(&reply_, &QNetworkReply::socketStartedConnecting, [this] { ArmConnectLimit(); });
        QObject::connect(&reply_, &QNetworkReply::redirected, [this] { ArmConnectLimit(); });
        QObject::connect(&reply_, &QNetworkReply::requestSent, [this] { ArmIdleLimit(); });
        QObject::connect(&reply_, &QNetworkReply::metaDataChanged, [this] { CheckHeaders(); });
        QObject::connect(&reply_, &QNetworkReply::readyRead, [this] { MoveBody(); });
        ArmConnectLimit();
        whole_.start(limits_.total);
    }

    ~TRunningGet()
    {
        // The reply goes last; nothing it says on its way may reach this.
        QObject::disconnect(&reply_, nullptr, nullptr, nullptr);
    }

    const TTransfer::TDone& Done() const { return done_; }

    // Calls `ended` once, on a turn of the event loop after the reply has
    // finished (never from inside one of the reply's own signals).
    void WhenEnded(QObject& context, std::function<void()> ended)
    {
        QObject::connect(&reply_, &QNetworkReply::finished, &context, std::move(ended), Qt::QueuedConnection);
    }

    // How it went; once the reply has finished.
    TTransferOutcome Outcome()
    {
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

    const std::unique_ptr<QNetworkReply> owned_; // goes after the timers and the decoder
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
    const TTransfer::TDone done_;
};

TNetworkTransfer::TNetworkTransfer(TTransferLimits limits) : limits_(limits)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

TNetworkTransfer::~TNetworkTransfer() = default;

void TNetworkTransfer::Start(const QString& url, const QDateTime& since, QIODevice& sink, TDone done)
{
    if (Abandoned()) {
        QTimer::singleShot(0, &context_, [done = std::move(done)] {
            TTransferOutcome abandoned;
            abandoned.error = QStringLiteral("the listener left");
            done(abandoned);
        });
        return;
    }
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Kavora"));
    // Asked for by us, so Qt hands over the body as it came and we inflate
    // it: Qt's own inflation takes a cut stream for a whole one.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    if (since.isValid())
        request.setHeader(QNetworkRequest::IfModifiedSinceHeader, since);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    std::unique_ptr<QNetworkReply> reply(manager_.get(request));
    reply->setReadBufferSize(kBlockSize);
    auto get = std::make_unique<TRunningGet>(std::move(reply), sink, limits_, since.isValid(), std::move(done));
    TRunningGet* running = get.get();
    running_.push_back(std::move(get));
    running->WhenEnded(context_, [this, running] { End(running); });
}

void TNetworkTransfer::End(TRunningGet* get)
{
    const auto it = std::find_if(running_.begin(), running_.end(), [get](const auto& one) { return one.get() == get; });
    if (it == running_.end())
        return;
    const TTransferOutcome outcome = get->Outcome();
    const TDone done = get->Done();
    running_.erase(it); // the reply goes with it
    done(outcome);
}

void TNetworkTransfer::Abandon()
{
    TTransfer::Abandon();
    for (const auto& get : running_)
        get->Abandon();
}
