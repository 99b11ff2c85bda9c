#include "playlists/PlaylistResolver.h"

#include "playlists/StreamAddress.h"
#include "playlists/Playlist.h"
#include "playlists/PlaylistLimits.h"
#include "playlists/PlaylistSniffer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

namespace {

constexpr qsizetype kMaxPlaylistBytes = 1024 * 1024;
constexpr int kMaxRedirects = 5;

bool IsFetched(const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// An address as one fetch reads it: the fragment is never sent, "a/../b"
// is "b", the host's letter case does not matter.
QString Fetched(const QUrl& address)
{
    return address.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments).toString();
}

} // namespace

TPlaylistResolver::TPlaylistResolver(TResolverTimes times, QObject* parent)
    : QObject(parent), times_(times), network_(new QNetworkAccessManager(this))
{
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    fetchDeadline_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, which would leave time for
    // one more address past the limit for the whole activation.
    fetchDeadline_.setTimerType(Qt::PreciseTimer);
    connect(&fetchDeadline_, &QTimer::timeout, this, [this] { TryNext(QStringLiteral("no answer in time")); });
}

TPlaylistResolver::~TPlaylistResolver() { DropReply(); }

void TPlaylistResolver::Resolve(const QString& address)
{
    Cancel();
    started_.start();
    if (!IsPlayableStreamAddress(address))
        Answer(false, QStringLiteral("not a stream address"));
    else if (!Spend())
        return;
    else if (!IsFetched(address))
        Answer(true, address);
    else
        Fetch(address, 1);
}

void TPlaylistResolver::Next() { TryNext(QStringLiteral("the engine could not play it")); }

void TPlaylistResolver::Cancel()
{
    ++generation_;
    DropReply();
    levels_.clear();
    tried_ = 0;
    fetched_.clear();
    lastFailure_.clear();
}

bool TPlaylistResolver::Spend()
{
    if (++tried_ <= MaxPlaylistFetches && started_.elapsed() < times_.totalMs)
        return true;
    Answer(false, QStringLiteral("gave up after %1 addresses").arg(tried_ - 1));
    return false;
}

void TPlaylistResolver::Fetch(const QString& address, int depth)
{
    const qint64 left = times_.totalMs - started_.elapsed();
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Kavora"));
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    fetching_ = address;
    fetched_.insert(Fetched(QUrl(address)), depth);
    fetchingDepth_ = depth;
    body_.clear();
    format_ = nullptr;
    reply_ = network_->get(request);
    // A stream never ends: hold only what the sniffer needs at a time.
    reply_->setReadBufferSize(64 * 1024);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &TPlaylistResolver::ReplyMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &TPlaylistResolver::ReplyReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &TPlaylistResolver::ReplyFinished);
    fetchDeadline_.start(static_cast<int>(std::clamp<qint64>(left, 1, times_.fetchMs)));
}

void TPlaylistResolver::ReplyMetaData()
{
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return; // a redirect being followed
    if (status >= 400) {
        TryNext(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    Judge(false);
}

void TPlaylistResolver::ReplyReadyRead()
{
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        return; // left to metaDataChanged and finished
    body_ += reply_->read(kMaxPlaylistBytes + 1 - body_.size());
    Judge(false);
}

void TPlaylistResolver::ReplyFinished()
{
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        TryNext(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        // A server that answered but not in HTTP: old SHOUTcast servers
        // send "ICY 200 OK", which Qt refuses and the engine plays.
        const bool spokeOtherThanHttp = status == 0
            && (reply_->error() == QNetworkReply::RemoteHostClosedError
                || reply_->error() == QNetworkReply::ProtocolFailure);
        if (spokeOtherThanHttp)
            Answer(true, fetching_);
        else
            TryNext(reply_->errorString());
        return;
    }
    body_ += reply_->read(kMaxPlaylistBytes + 1 - body_.size());
    Judge(true);
}

// Decides, as early as the bytes allow, what the response is.
void TPlaylistResolver::Judge(bool complete)
{
    if (!format_) {
        const QByteArray contentType = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const TPlaylistSniff sniff = SniffPlaylist(contentType, body_, complete, reply_->url());
        if (sniff.verdict == TSniffVerdict::NotPlaylist) {
            Answer(true, fetching_);
            return;
        }
        if (sniff.verdict == TSniffVerdict::Playlist)
            format_ = sniff.format;
    }
    // From here on it is, or may still become, a playlist.
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (body_.size() > kMaxPlaylistBytes || announced > kMaxPlaylistBytes)
        TryNext(QStringLiteral("playlist larger than 1 MiB"));
    else if (complete && format_)
        EnterPlaylist();
}

void TPlaylistResolver::EnterPlaylist()
{
    if (fetchingDepth_ > MaxPlaylistDepth) {
        TryNext(QStringLiteral("playlists nested too deep"));
        return;
    }
    TLevel level;
    level.depth = fetchingDepth_;
    const QUrl base = reply_->url(); // after redirects, as a browser takes it
    fetched_.insert(Fetched(base), fetchingDepth_);
    for (const QString& entry : format_->parse(body_)) {
        const QString address = ResolvePlaylistEntry(entry, base);
        if (!address.isEmpty() && IsPlayableStreamAddress(address))
            level.entries << address;
    }
    DropReply();
    levels_ << level;
    TryNext(QStringLiteral("no playable entry in the playlist"));
}

// The current address gave nothing to play: go on with the next entry of
// the innermost playlist that still has one.
void TPlaylistResolver::TryNext(const QString& failure)
{
    DropReply();
    lastFailure_ = failure;
    while (!levels_.isEmpty()) {
        TLevel& level = levels_.last();
        if (level.next >= level.entries.size()) {
            levels_.removeLast();
            continue;
        }
        const QString entry = level.entries.at(level.next++);
        if (IsFetched(entry) && fetched_.value(Fetched(QUrl(entry)), level.depth + 2) <= level.depth + 1)
            continue; // read already, as high up: a loop, or a backup named twice
        if (!Spend())
            return;
        if (IsFetched(entry))
            Fetch(entry, level.depth + 1);
        else
            Answer(true, entry);
        return;
    }
    Answer(false, lastFailure_);
}

void TPlaylistResolver::DropReply()
{
    fetchDeadline_.stop();
    if (!reply_)
        return;
    disconnect(reply_, nullptr, this, nullptr);
    // An error status is already on its way to the reply as an error, and
    // aborting on top of it only makes Qt complain; deleting it ends it.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 400)
        reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
}

// Every answer goes out from the event loop, so that none comes from
// inside Resolve and a Cancel before it silences it. A resolved address
// keeps its place in the playlists, for Next.
void TPlaylistResolver::Answer(bool resolved, const QString& text)
{
    DropReply();
    if (!resolved)
        levels_.clear();
    QTimer::singleShot(0, this, [this, generation = generation_, resolved, text] {
        if (generation != generation_)
            return;
        if (resolved)
            emit Resolved(text);
        else
            emit Failed(text);
    });
}
