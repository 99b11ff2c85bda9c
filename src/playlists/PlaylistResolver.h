#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
struct TPlaylistFormat;

// How long the resolver waits.
struct TResolverTimes {
    int fetchMs = 10'000; // for one address to tell what it serves
    // For a whole activation, the engine's tries of its entries included:
    // dead backup entries must not keep the listener waiting for minutes.
    int totalMs = 30'000;
};

// Turns a station's address into the addresses the engine opens. A stream
// resolves to itself; a playlist (any of PlaylistFormats()) to its entries
// in order, following nested playlists three levels deep. Only http and
// https addresses are fetched, each response read only until its type is
// known (a playlist at most 1 MiB); an entry that gives nothing to play is
// passed over for the next. Entries of other schemes (mms, rtsp...) are
// handed out as they are: only the engine can tell whether they play, and
// when it cannot, Next goes on after them. Every entry must be a playable
// stream address; at most 16 addresses are tried for one Resolve, and none
// is fetched again unless nearer the station's own than before (a playlist
// naming itself, or two naming each other, end there; one first met too
// deep may still be read higher up).
//
// Resolve and Next answer later, on this object's thread, with exactly one
// of Resolved or Failed, never from inside the call. A new Resolve or
// Cancel abandons the one before: it emits nothing more.
class TPlaylistResolver : public QObject {
    Q_OBJECT
public:
    explicit TPlaylistResolver(TResolverTimes times = {}, QObject* parent = nullptr);
    ~TPlaylistResolver() override;

    const TResolverTimes& Times() const { return times_; }

    void Resolve(const QString& address);
    // The address last resolved did not play: the entry after it, if any.
    void Next();
    void Cancel();

signals:
    void Resolved(const QString& streamAddress);
    void Failed(const QString& reason);

private:
    // A playlist being worked through: its playable entries and the next
    // one to try.
    struct TLevel {
        QStringList entries;
        qsizetype next = 0;
        int depth = 0;
    };

    // Counts one more address tried; false (and Failed) past the limits.
    bool Spend();
    void Fetch(const QString& address, int depth);
    void ReplyMetaData();
    void ReplyReadyRead();
    void ReplyFinished();
    void Judge(bool complete);
    void EnterPlaylist();
    void TryNext(const QString& failure);
    void DropReply();
    void Answer(bool resolved, const QString& text);

    TResolverTimes times_;
    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;
    QTimer fetchDeadline_;
    QElapsedTimer started_;
    quint64 generation_ = 0;
    int tried_ = 0;               // addresses fetched or handed out since Resolve
    QHash<QString, int> fetched_; // since Resolve, as Fetched() writes them: the least depth
    QList<TLevel> levels_;
    QString lastFailure_;

    // The response being read.
    QString fetching_;
    int fetchingDepth_ = 0;
    QByteArray body_;
    const TPlaylistFormat* format_ = nullptr; // once the sniffer has told
};
