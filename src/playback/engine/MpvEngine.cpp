#include "playback/engine/MpvEngine.h"

#include "playlists/PlaylistLimits.h"
#include "playlists/StreamAddress.h"
#include "text/TextDecoding.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mpv/client.h>
#include <thread>
#include <utility>

namespace {

// Reply numbers of our asynchronous requests, besides the loads (which count
// up from LoadBase, so a reply tells which load it answers).
constexpr uint64_t Untracked = 0;
constexpr uint64_t OpenCheck = 1;
constexpr uint64_t LoadBase = 1000;

enum Observed : uint64_t { IcyBitRate = 1, AudioBitRate, IcyTitle, FileSize };

// What the engine is told to open in place of an address it may not open:
// no scheme it knows, so it fails without touching anything.
const char* const RefusedAddress = "kavora-refused://";

constexpr int BitRateGraceMs = 500;

// Where Debian keeps the system's trust store as one file.
const char* const SystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// icy-br as sent: kbit/s, sometimes "128,128". Anything that is not a
// plausible rate (1 kbit/s to 100 Mbit/s) counts as not announced.
int64_t AnnouncedBitRate(const char* text)
{
    if (!text)
        return 0;
    bool ok = false;
    const qlonglong kbits = QByteArray(text).split(',').first().trimmed().toLongLong(&ok);
    return ok && kbits >= 1 && kbits <= 100000 ? kbits * 1000 : 0;
}

void SetOption(mpv_handle* mpv, const char* name, const char* value) { mpv_set_option_string(mpv, name, value); }

// The engine frees large buffers at every change of station; the C library
// then raises its thresholds and keeps about 10 MiB it no longer uses for the
// rest of the run. Fixed at their usual values, it hands such memory back.
void KeepMallocThresholdsFixed()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace

TMpvEngine::TMpvEngine(TMpvOptions options, QObject* parent) : TEngine(parent)
{
    startLimit_.setSingleShot(true);
    startLimit_.setTimerType(Qt::PreciseTimer);
    startLimit_.setInterval(options.startTimeLimitMs);
    connect(&startLimit_, &QTimer::timeout, this, [this] {
        if (!loading_)
            return;
        const char* stop[] = {"stop", nullptr};
        mpv_command_async(mpv_, Untracked, stop);
        Fail(TEngineFailure::TimedOut);
    });
    bitRateGrace_.setSingleShot(true);
    bitRateGrace_.setInterval(BitRateGraceMs);
    connect(&bitRateGrace_, &QTimer::timeout, this, [this] {
        if (awaitingBitRate_)
            ReportPlaying();
    });

    KeepMallocThresholdsFixed();
    mpv_ = mpv_create();
    if (!mpv_)
        return;
    // Nothing of the user's mpv set-up, nothing that fetches helpers or shows
    // anything: an invisible audio player.
    SetOption(mpv_, "config", "no");
    SetOption(mpv_, "load-scripts", "no");
    SetOption(mpv_, "ytdl", "no");
    SetOption(mpv_, "osc", "no");
    SetOption(mpv_, "vid", "no");
    SetOption(mpv_, "sid", "no");
    SetOption(mpv_, "terminal", "no");
    SetOption(mpv_, "input-default-bindings", "no");
    SetOption(mpv_, "input-vo-keyboard", "no");
    SetOption(mpv_, "input-media-keys", "no");
    SetOption(mpv_, "idle", "yes");
    SetOption(mpv_, "audio-client-name", "Kavora Radio");
    SetOption(mpv_, "volume", "50");
    SetOption(mpv_, "mute", "no");
    // A playlist from the network may not send the engine to local files.
    SetOption(mpv_, "load-unsafe-playlists", "no");
    SetOption(mpv_, "network-timeout", "10");
    // https streams are played only from a server whose certificate checks
    // out, as the directory download already requires.
    SetOption(mpv_, "tls-verify", "yes");
    const QByteArray caFile = options.caFile.isEmpty() ? QByteArray(SystemCaBundle) : options.caFile.toLocal8Bit();
    SetOption(mpv_, "tls-ca-file", caFile.constData());
    // A live stream is never sought back: keep little behind the play point.
    SetOption(mpv_, "demuxer-max-back-bytes", "1MiB");
    // Ahead of it, a minute of 128 kbps is far more than the buffering time
    // needs; the default (150 MiB) let a station grow memory 2.6 MB a minute.
    SetOption(mpv_, "demuxer-max-bytes", "1MiB");
    // A quarter second of sound at the sound server: the engine wakes half as
    // often as with its default (a third less CPU while playing); volume
    // and stop still answer within that quarter second.
    SetOption(mpv_, "pulse-buffer", "250");
    // Tests listen to a file or to nothing instead of the system's output.
    const QByteArray pcmFile = qgetenv("KAVORA_MPV_AO_FILE");
    if (!pcmFile.isEmpty()) {
        SetOption(mpv_, "ao", "pcm");
        SetOption(mpv_, "ao-pcm-file", pcmFile.constData());
    } else if (qgetenv("KAVORA_MPV_AO") == "null") {
        SetOption(mpv_, "ao", "null");
    }
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    mpv_observe_property(mpv_, IcyBitRate, "metadata/by-key/icy-br", MPV_FORMAT_STRING);
    mpv_observe_property(mpv_, AudioBitRate, "audio-bitrate", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, IcyTitle, "metadata/by-key/icy-title", MPV_FORMAT_STRING);
    // A live stream announces no length; its "duration" is only what is buffered.
    mpv_observe_property(mpv_, FileSize, "file-size", MPV_FORMAT_INT64);
    // Every open waits for our word, playlist entries included.
    mpv_hook_add(mpv_, OpenCheck, "on_load", 0);

    // Called on one of the engine's threads: only hand the work over.
    mpv_set_wakeup_callback(
        mpv_,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<TMpvEngine*>(self), &TMpvEngine::DrainEvents,
                                      Qt::QueuedConnection);
        },
        this);
}

TMpvEngine::~TMpvEngine()
{
    if (mpv_)
        ReleaseEngine(true);
    // Ending the engine waits for its threads, which may sit in a network
    // call: it ends aside, and the window gets a moment's grace for it,
    // never an open-ended wait.
    if (engineEnded_.valid())
        engineEnded_.wait_for(std::chrono::milliseconds(1500));
}

void TMpvEngine::ReleaseEngine(bool terminate)
{
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_handle* mpv = std::exchange(mpv_, nullptr);
    auto ended = std::make_shared<std::promise<void>>();
    engineEnded_ = ended->get_future();
    std::thread([mpv, terminate, ended] {
        if (terminate)
            mpv_terminate_destroy(mpv);
        else
            mpv_destroy(mpv);
        ended->set_value();
    }).detach();
}

void TMpvEngine::Open(const QString& address, bool outputNow)
{
    EndLoad();
    started_ = false;
    lastError_ = 0;
    finite_ = false;
    announcedBitRate_ = 0;
    measuredBitRate_ = 0;
    opens_ = 0;
    openingEntry_ = -1;
    entryDepth_.clear();
    SetTitle({});
    loading_ = true;
    emit Opening();
    if (!mpv_ || !IsPlayableStreamAddress(address)) {
        Fail(TEngineFailure::CannotOpen);
        return;
    }
    SetPaused(!outputNow);
    const QByteArray engineAddress = EngineAddress(address).toUtf8();
    const char* load[] = {"loadfile", engineAddress.constData(), "replace", nullptr};
    mpv_command_async(mpv_, LoadBase + load_, load);
    startLimit_.start();
}

void TMpvEngine::StartOutput() { SetPaused(false); }

void TMpvEngine::SetPaused(bool paused)
{
    if (!mpv_)
        return;
    int flag = paused ? 1 : 0;
    mpv_set_property_async(mpv_, Untracked, "pause", MPV_FORMAT_FLAG, &flag);
}

void TMpvEngine::SetBufferingTime(int milliseconds)
{
    if (!mpv_)
        return;
    // Hold that much audio ahead, and after running dry wait for that much
    // again before going on. The engine's pause before the first audio
    // (cache-pause-initial) is left off: it delayed every start by about the
    // whole buffering time even when the server's burst had filled it.
    const QByteArray seconds = QByteArray::number(qMax(0, milliseconds) / 1000.0);
    const QByteArray ahead = QByteArray::number(qMax(1.0, milliseconds / 1000.0));
    const char* wait = seconds.constData();
    const char* readAhead = ahead.constData();
    mpv_set_property_async(mpv_, Untracked, "cache-pause-wait", MPV_FORMAT_STRING, &wait);
    mpv_set_property_async(mpv_, Untracked, "demuxer-readahead-secs", MPV_FORMAT_STRING, &readAhead);
}

int TMpvEngine::BitRate() const
{
    const int64_t rate = announcedBitRate_ > 0 ? announcedBitRate_ : measuredBitRate_;
    return static_cast<int>(std::clamp<int64_t>(rate, 0, std::numeric_limits<int>::max()));
}

void TMpvEngine::Stop()
{
    EndLoad();
    if (mpv_) {
        const char* stop[] = {"stop", nullptr};
        mpv_command_async(mpv_, Untracked, stop);
    }
}

void TMpvEngine::Close()
{
    Stop();
    if (mpv_) {
        // The engine winds down on its own; its shutdown event frees it.
        const char* quit[] = {"quit", nullptr};
        mpv_command_async(mpv_, Untracked, quit);
    }
}

void TMpvEngine::SetVolume(int volume)
{
    if (mpv_) {
        double value = qBound(0, volume, 100);
        mpv_set_property_async(mpv_, Untracked, "volume", MPV_FORMAT_DOUBLE, &value);
    }
}

void TMpvEngine::EndLoad()
{
    startLimit_.stop();
    bitRateGrace_.stop();
    awaitingBitRate_ = false;
    loading_ = false;
    playing_ = false;
    ++load_;
    loadEntry_ = std::numeric_limits<int64_t>::max(); // whatever the engine still says is old news
}

void TMpvEngine::DrainEvents()
{
    while (mpv_) {
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        if (event->event_id == MPV_EVENT_SHUTDOWN) {
            ReleaseEngine(false); // after Close(): the engine has quit
            return;
        }
        HandleEvent(*event);
    }
}

bool TMpvEngine::IsCurrent(int64_t playlistEntryId) const { return playlistEntryId >= loadEntry_; }

void TMpvEngine::CheckOpen(const char* address)
{
    // Whatever a playlist leads to is held to the same rules as the
    // directory's own addresses, and the engine's playlist expansion to the
    // resolver's limits: a playlist that leads back to itself runs out.
    const bool current = IsCurrent(openingEntry_);
    if (current)
        ++opens_;
    const bool tooFar = current
        && (opens_ > MaxPlaylistFetches || entryDepth_.value(openingEntry_, 0) > MaxPlaylistDepth + 1);
    if (!address || tooFar || !IsPlayableStreamAddress(QString::fromUtf8(address))) {
        const char* refused = RefusedAddress;
        mpv_set_property(mpv_, "stream-open-filename", MPV_FORMAT_STRING, &refused);
    }
}

void TMpvEngine::HandleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        if (event.reply_userdata != LoadBase + load_)
            return;
        const auto* reply = static_cast<const mpv_event_command*>(event.data);
        if (event.error < 0) {
            Fail(TEngineFailure::CannotOpen);
            return;
        }
        if (reply->result.format == MPV_FORMAT_NODE_MAP) {
            const mpv_node_list* map = reply->result.u.list;
            for (int i = 0; i < map->num; ++i)
                if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
                    loadEntry_ = map->values[i].u.int64;
        }
        return;
    }
    case MPV_EVENT_HOOK: {
        const auto* hook = static_cast<const mpv_event_hook*>(event.data);
        pendingHook_ = hook->id;
        mpv_get_property_async(mpv_, OpenCheck, "stream-open-filename", MPV_FORMAT_STRING);
        return;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        if (event.reply_userdata != OpenCheck || pendingHook_ == 0)
            return;
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        // The engine is parked in its hook until it continues, so the calls
        // in CheckOpen return at once.
        CheckOpen(property->format == MPV_FORMAT_STRING ? *static_cast<char**>(property->data) : nullptr);
        mpv_hook_continue(mpv_, std::exchange(pendingHook_, 0));
        return;
    }
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        openingEntry_ = start->playlist_entry_id;
        if (IsCurrent(start->playlist_entry_id))
            started_ = true;
        return;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        if (!loading_ || !started_)
            return;
        // Without an audio output the engine "plays" nothing; the load then
        // ends with the output's error, reported as the failure it is.
        char* output = mpv_get_property_string(mpv_, "current-ao");
        const bool hasOutput = output != nullptr;
        mpv_free(output);
        if (!hasOutput)
            return;
        loading_ = false;
        playing_ = true;
        startLimit_.stop();
        if (announcedBitRate_ > 0 || measuredBitRate_ > 0) {
            ReportPlaying();
        } else {
            // The decoder measures its rate a moment after the first audio.
            awaitingBitRate_ = true;
            bitRateGrace_.start();
        }
        return;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!IsCurrent(end->playlist_entry_id))
            return;
        if (end->reason == MPV_END_FILE_REASON_REDIRECT && end->playlist_insert_num_entries > 0) {
            // A playlist the engine read: its entries sit one level deeper.
            const int depth = entryDepth_.value(end->playlist_entry_id, 0) + 1;
            for (int i = 0; i < end->playlist_insert_num_entries; ++i)
                entryDepth_.insert(end->playlist_insert_id + i, depth);
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            lastError_ = end->error;
        if (playing_ && (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR)) {
            // It played, even if it ended before its bit rate was known.
            if (awaitingBitRate_)
                ReportPlaying();
            const bool finite = finite_;
            EndLoad();
            emit Ended(finite ? TEngineEnd::FinishedItem : TEngineEnd::Dropped);
        }
        return;
    }
    case MPV_EVENT_IDLE:
        // Nothing left to try: every entry of this load failed.
        if (loading_ && started_)
            Fail(lastError_ == MPV_ERROR_UNKNOWN_FORMAT     ? TEngineFailure::Unrecognized
                 : lastError_ == MPV_ERROR_AO_INIT_FAILED ? TEngineFailure::NoAudioOutput
                                                          : TEngineFailure::CannotOpen);
        return;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        const char* text = property->format == MPV_FORMAT_STRING ? *static_cast<char**>(property->data) : nullptr;
        // Changes still queued from the station before belong to it.
        if (!started_)
            return;
        switch (event.reply_userdata) {
        case IcyBitRate:
            announcedBitRate_ = AnnouncedBitRate(text);
            break;
        case AudioBitRate:
            measuredBitRate_ = property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(property->data) : 0;
            if (awaitingBitRate_ && measuredBitRate_ > 0)
                ReportPlaying();
            break;
        case IcyTitle:
            if (playing_ || loading_)
                SetTitle(text ? DecodeTitle(text) : QString());
            break;
        case FileSize:
            finite_ = property->format == MPV_FORMAT_INT64 && *static_cast<int64_t*>(property->data) > 0;
            break;
        }
        return;
    }
    default:
        return;
    }
}

void TMpvEngine::ReportPlaying()
{
    awaitingBitRate_ = false;
    bitRateGrace_.stop();
    emit Playing(BitRate());
}

void TMpvEngine::Fail(TEngineFailure why)
{
    EndLoad();
    emit Failed(why);
}

void TMpvEngine::SetTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    emit TitleChanged(title_);
}

TEngineFactory MpvEngines(TMpvOptions options)
{
    return [options]() -> std::unique_ptr<TEngine> { return std::make_unique<TMpvEngine>(options); };
}
