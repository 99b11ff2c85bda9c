#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;
struct TPlaylistFormat;

// How long a resolve may take: each fetch, and the whole resolve with the
// backup entries it tries (dead ones must not keep the listener waiting for
// minutes).
struct TResolveTimes {
    int fetchMs = 10'000;
    int totalMs = 30'000;
};

// Turns a station's address into the address the engine opens. A stream
// resolves to itself; a playlist (any of PlaylistFormats()) to its first
// entry that plays, following nested playlists three levels deep.
// Only http and https addresses are fetched, each response read only until
// its type is known (a playlist at most 1 MiB, each fetch and the whole
// resolve within `times`); every entry must be a playable stream address.
//
// Resolve answers later, on this object's thread, with exactly one of
// Resolved or Failed, never from inside Resolve. A new Resolve or Cancel
// abandons the one before: it emits nothing more.
class TPlaylistResolver : public QObject {
    Q_OBJECT
public:
    explicit TPlaylistResolver(QObject* parent = nullptr, TResolveTimes times = {});
    ~TPlaylistResolver() override;

    const TResolveTimes& Times() const { return times_; }

    void Resolve(const QString& address);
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

    void Fetch(const QString& address, int depth);
    void ReplyMetaData();
    void ReplyReadyRead();
    void ReplyFinished();
    void Judge(bool complete);
    void EnterPlaylist();
    void TryNext(const QString& failure);
    void DropReply();
    void Answer(bool resolved, const QString& text);

    TResolveTimes times_;
    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;
    QTimer fetchDeadline_;
    QElapsedTimer started_;
    quint64 generation_ = 0;
    int fetches_ = 0;
    QList<TLevel> levels_;
    QString lastFailure_;

    // The response being read.
    QString fetching_;
    int fetchingDepth_ = 0;
    QByteArray body_;
    const TPlaylistFormat* format_ = nullptr; // once the sniffer has told
};
