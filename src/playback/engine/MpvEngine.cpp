#include "playback/engine/MpvEngine.h"

#include "playlists/StreamAddress.h"
#include "text/TextDecoding.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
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
constexpr uint64_t LetOutCheck = 2;
constexpr uint64_t LetOutSkip = 3;
constexpr uint64_t IntakeCheck = 4;
constexpr uint64_t LoadBase = 1000;

// Observed properties: the load's number times ObservedKinds plus the kind,
// so that a change still queued for the load before is told apart.
enum Observed : uint64_t {
    IcyBitRate = 1,
    AudioBitRate,
    NominalBitRate,
    IcyTitle,
    Tags,
    FileSize,
    PausedForCache,
    ObservedKinds
};

// How often a sounding open says what it has read: a dead path is noticed
// by its bytes stopping, about this much after the last one.
constexpr int IntakeIntervalMs = 250;

// What the engine is told to open in place of an address it may not open:
// no scheme it knows, so it fails without touching anything.
const char* const RefusedAddress = "kavora-refused://";

// Where Debian keeps the system's trust store as one file.
const char* const SystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// A title longer than this is cut: a server may send anything.
constexpr qsizetype MaxTitleLength = 512;

// Letting out a held open skips what it read meanwhile, but keeps this much
// ahead of the play point, as a fresh open has its server's burst.
constexpr double LetOutReserveSeconds = 1.0;
// A shorter skip is not worth the decoder's restart.
constexpr double LetOutMinimumSkipSeconds = 0.25;

// The engine's options: an invisible audio player that reads nothing of the
// user's mpv set-up and fetches or shows nothing of its own.
struct TOption {
    const char* name;
    const char* value;
};
constexpr TOption EngineOptions[] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"vid", "no"},
    {"sid", "no"},
    {"terminal", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-media-keys", "no"},
    {"idle", "yes"},
    {"audio-client-name", "Kavora Radio"},
    {"mute", "no"},
    // Streams only, through FFmpeg's demuxers: the engine's own playlist
    // reader is never picked. It read a playlist body whole, an endless one
    // as fast as the server sent (330-450 MB held after one press on the
    // row), and followed nothing but the first entry within the start
    // limit. An unknown body
    // is probed up to 10 MiB and given up as not recognised (there is no
    // option for less); the resolver then reads playlists under its own
    // limits (1 MiB, every entry in turn, no address twice).
    {"demuxer", "lavf"},
    // Nor may anything else that expands into entries send it to local files.
    {"load-unsafe-playlists", "no"},
    {"network-timeout", "10"},
    // https streams are played only from a server whose certificate checks
    // out, as the directory download already requires (tls-ca-file is set
    // with the options).
    {"tls-verify", "yes"},
    // A live stream is sought only within what was read: a held open skips
    // to where a fresh one would start. Keep little behind the play point.
    {"demuxer-max-back-bytes", "1MiB"},
    // Ahead of it, a minute of 128 kbps is far more than the buffering time
    // needs; the default (150 MiB) let a station grow memory 2.6 MB a minute.
    {"demuxer-max-bytes", "1MiB"},
    // Half a second of sound at the sound server: the engine wakes a fifth as
    // often as with its default (measured: about half the CPU while playing,
    // bench/bench_engine_options). Stop is heard at once all the same (the
    // stream is dropped), and so is the volume, set at the sound server.
    {"pulse-buffer", "500"},
};

QString StreamTitle(const QByteArray& text)
{
    return DecodeStreamTitle(std::string_view(text.constData(), size_t(text.size()))).left(MaxTitleLength);
}

// The link's own value of a comment: chained Opus links' values are joined
// to those of the links before ("A1;A2;A3"), Vorbis links' replace them.
QByteArray LinkOwn(const QByteArray& value, const QByteArray& before)
{
    if (!before.isEmpty() && value.size() > before.size() && value.startsWith(before) && value[before.size()] == ';')
        return value.mid(before.size() + 1);
    return value;
}

// A number of the engine's demuxer-cache-state in a property reply; 0 when
// it has none.
double CacheStateValue(const mpv_event& event, const char* key)
{
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    if (event.error < 0 || property->format != MPV_FORMAT_NODE)
        return 0;
    const mpv_node* state = static_cast<const mpv_node*>(property->data);
    if (state->format != MPV_FORMAT_NODE_MAP)
        return 0;
    const mpv_node_list* map = state->u.list;
    for (int i = 0; i < map->num; ++i)
        if (qstrcmp(map->keys[i], key) == 0 && map->values[i].format == MPV_FORMAT_DOUBLE)
            return map->values[i].u.double_;
    return 0;
}

const char* StringIn(const mpv_node& node) { return node.format == MPV_FORMAT_STRING ? node.u.string : nullptr; }

// A key of a node map, its letter case ignored (Vorbis comments are "TITLE"
// or "title" as the station's software writes them).
const char* Value(const mpv_node* map, const char* key)
{
    if (!map || map->format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    const mpv_node_list* list = map->u.list;
    for (int i = 0; i < list->num; ++i)
        if (qstricmp(list->keys[i], key) == 0)
            return StringIn(list->values[i]);
    return nullptr;
}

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
        if (load_.phase != TPhase::Requested && load_.phase != TPhase::Opening)
            return;
        Command({"stop"});
        Fail(TEngineFailure::TimedOut);
    });

    intakePoll_.setInterval(IntakeIntervalMs);
    connect(&intakePoll_, &QTimer::timeout, this, [this] {
        if (mpv_ && load_.phase == TPhase::Sounding)
            mpv_get_property_async(mpv_, IntakeCheck, "demuxer-cache-state", MPV_FORMAT_NODE);
    });

    KeepMallocThresholdsFixed();
    mpv_ = mpv_create();
    if (!mpv_)
        return;
    for (const TOption& option : EngineOptions)
        mpv_set_option_string(mpv_, option.name, option.value);
    const QByteArray caFile = options.caFile.isEmpty() ? QByteArray(SystemCaBundle) : options.caFile.toLocal8Bit();
    mpv_set_option_string(mpv_, "tls-ca-file", caFile.constData());
    switch (options.output) {
    case TSoundOutput::Default:
        break;
    case TSoundOutput::SoundServer:
        // The sound server alone: the stream volume of another output (the
        // ALSA mixer) is the whole system's.
        mpv_set_option_string(mpv_, "ao", "pulse");
        volumeAt_ = TVolumeAt::SoundServer;
        break;
    case TSoundOutput::File:
        mpv_set_option_string(mpv_, "ao", "pcm");
        mpv_set_option_string(mpv_, "ao-pcm-file", options.soundFile.toLocal8Bit().constData());
        break;
    case TSoundOutput::Nowhere:
        mpv_set_option_string(mpv_, "ao", "null");
        break;
    }
    // The engine's own volume scales the sound before the sound server's
    // buffer; with the sound server's stream volume it stays neutral.
    mpv_set_option_string(mpv_, "volume", volumeAt_ == TVolumeAt::SoundServer ? "100" : "50");
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    // Every open waits for our word.
    mpv_hook_add(mpv_, OpenCheck, "on_load", 0);

    // Called on one of the engine's threads: only hand the work over.
    mpv_set_wakeup_callback(
        mpv_,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<TMpvEngine*>(self), &TMpvEngine::DrainEvents, Qt::QueuedConnection);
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

void TMpvEngine::Command(std::initializer_list<const char*> words, uint64_t reply)
{
    if (!mpv_)
        return;
    const char* command[8] = {};
    std::copy_n(words.begin(), std::min<size_t>(words.size(), 7), command);
    mpv_command_async(mpv_, reply, command);
}

void TMpvEngine::Open(const QString& address, bool outputNow)
{
    EndLoad();
    load_ = TLoad{.id = ++loads_, .phase = TPhase::Requested, .output = outputNow ? TOutput::Live : TOutput::Held};
    load_.opened.start();
    UpdateTitle();
    emit Opening();
    if (!mpv_ || !IsPlayableStreamAddress(address)) {
        Fail(TEngineFailure::CannotOpen);
        return;
    }
    SetPaused(!outputNow);
    const QByteArray engineAddress = EngineAddress(address).toUtf8();
    Command({"loadfile", engineAddress.constData(), "replace"}, LoadBase + load_.id);
    startLimit_.start();
}

void TMpvEngine::StartOutput()
{
    if (load_.output != TOutput::Held)
        return;
    if (load_.phase != TPhase::Sounding) {
        // Not ready yet: nothing has piled up to skip.
        load_.output = TOutput::Live;
        SetPaused(false);
        return;
    }
    // How much it read meanwhile is the engine's to say; the sound waits
    // for the answer (a round trip to the engine's core).
    load_.output = TOutput::LettingOut;
    mpv_get_property_async(mpv_, LetOutCheck, "demuxer-cache-state", MPV_FORMAT_NODE);
}

void TMpvEngine::LetOut(double readOnSeconds, double bufferedSeconds)
{
    // The server sent this open, while it waited, what it has sent a fresh
    // listener since: a fresh open would start that much later in the
    // stream. Skip it, as far as what was read allows.
    const double skip = std::min(readOnSeconds, bufferedSeconds - LetOutReserveSeconds);
    if (skip < LetOutMinimumSkipSeconds) {
        load_.output = TOutput::Live;
        SetPaused(false);
        return;
    }
    // Still paused: the sound already decoded at the old place must not
    // come out before the engine has moved.
    load_.output = TOutput::Skipping;
    const QByteArray seconds = QByteArray::number(skip, 'f', 3);
    Command({"seek", seconds.constData(), "relative"}, LetOutSkip);
}

void TMpvEngine::OnSkipReply(const mpv_event& event)
{
    // A skip the engine refused lets the sound out where it is.
    if (event.error < 0 && load_.output == TOutput::Skipping) {
        load_.output = TOutput::Live;
        SetPaused(false);
    }
}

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

int TMpvEngine::BitRate() const { return load_.bitRate.Shown(); }

void TMpvEngine::Stop()
{
    EndLoad();
    Command({"stop"});
}

void TMpvEngine::Close()
{
    Stop();
    // The engine winds down on its own; its shutdown event frees it.
    Command({"quit"});
}

void TMpvEngine::SetVolume(int volume)
{
    volume_ = qBound(0, volume, 100);
    ApplyVolume();
}

void TMpvEngine::ApplyVolume()
{
    if (!mpv_)
        return;
    // The sound server's stream exists only while the engine has an audio
    // output: the volume is set again each time one is opened.
    double value = volume_;
    mpv_set_property_async(mpv_, Untracked, volumeAt_ == TVolumeAt::SoundServer ? "ao-volume" : "volume",
                           MPV_FORMAT_DOUBLE, &value);
}

void TMpvEngine::EndLoad()
{
    startLimit_.stop();
    intakePoll_.stop();
    load_.phase = TPhase::Over;
    load_.firstEntry = std::numeric_limits<int64_t>::max(); // whatever the engine still says is old news
}

void TMpvEngine::DrainEvents()
{
    while (mpv_) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_SHUTDOWN:
            ReleaseEngine(false); // after Close(): the engine has quit
            return;
        case MPV_EVENT_COMMAND_REPLY:
            if (event->reply_userdata == LetOutSkip)
                OnSkipReply(*event);
            else
                OnCommandReply(*event);
            break;
        case MPV_EVENT_HOOK:
            OnOpenHook(*event);
            break;
        case MPV_EVENT_GET_PROPERTY_REPLY:
            if (event->reply_userdata == OpenCheck)
                OnOpenAddress(*event);
            else if (event->reply_userdata == LetOutCheck)
                OnLetOutReply(*event);
            else if (event->reply_userdata == IntakeCheck)
                OnIntakeReply(*event);
            break;
        case MPV_EVENT_START_FILE:
            OnStartFile(*event);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            OnPlaybackRestart();
            break;
        case MPV_EVENT_AUDIO_RECONFIG:
            // A new audio output (the sound server's stream) starts at the
            // server's own idea of our volume.
            if (volumeAt_ == TVolumeAt::SoundServer)
                ApplyVolume();
            break;
        case MPV_EVENT_END_FILE:
            OnEndFile(*event);
            break;
        case MPV_EVENT_IDLE:
            OnIdle();
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            OnPropertyChange(*event);
            break;
        default:
            break;
        }
    }
}

bool TMpvEngine::IsCurrent(int64_t playlistEntryId) const { return playlistEntryId >= load_.firstEntry; }

bool TMpvEngine::Heard() const { return load_.phase == TPhase::Opening || load_.phase == TPhase::Sounding; }

void TMpvEngine::OnCommandReply(const mpv_event& event)
{
    if (event.reply_userdata != LoadBase + load_.id || load_.phase == TPhase::Over)
        return;
    if (event.error < 0) {
        Fail(TEngineFailure::CannotOpen);
        return;
    }
    const auto* reply = static_cast<const mpv_event_command*>(event.data);
    if (reply->result.format != MPV_FORMAT_NODE_MAP)
        return;
    const mpv_node_list* map = reply->result.u.list;
    for (int i = 0; i < map->num; ++i)
        if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
            load_.firstEntry = map->values[i].u.int64;
}

void TMpvEngine::OnOpenHook(const mpv_event& event)
{
    const auto* hook = static_cast<const mpv_event_hook*>(event.data);
    pendingHook_ = hook->id;
    mpv_get_property_async(mpv_, OpenCheck, "stream-open-filename", MPV_FORMAT_STRING);
}

void TMpvEngine::OnOpenAddress(const mpv_event& event)
{
    if (pendingHook_ == 0)
        return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    // The engine is parked in its hook until it continues, so the calls in
    // CheckOpen return at once.
    CheckOpen(property->format == MPV_FORMAT_STRING ? *static_cast<char**>(property->data) : nullptr);
    mpv_hook_continue(mpv_, std::exchange(pendingHook_, 0));
}

void TMpvEngine::CheckOpen(const char* address)
{
    // What the engine opens is held to the same rules as the directory's own
    // addresses, whoever handed it over.
    const bool allowed = address && IsPlayableStreamAddress(QString::fromUtf8(address));
    if (!allowed) {
        const char* refused = RefusedAddress;
        mpv_set_property(mpv_, "stream-open-filename", MPV_FORMAT_STRING, &refused);
    }
}

void TMpvEngine::OnLetOutReply(const mpv_event& event)
{
    if (load_.output != TOutput::LettingOut || load_.phase != TPhase::Sounding)
        return;
    LetOut(load_.opened.elapsed() / 1000.0, CacheStateValue(event, "cache-duration"));
}

void TMpvEngine::OnIntakeReply(const mpv_event& event)
{
    if (load_.phase != TPhase::Sounding)
        return;
    // The demuxer reads whatever the socket holds (its cache is far larger
    // than the server's burst), so its end stands still when the bytes stop.
    emit Intake({.readUpTo = CacheStateValue(event, "cache-end"),
                 .buffered = CacheStateValue(event, "cache-duration"),
                 .finite = load_.finite,
                 .starved = load_.starved});
}

void TMpvEngine::OnStartFile(const mpv_event& event)
{
    const auto* start = static_cast<const mpv_event_start_file*>(event.data);
    if (IsCurrent(start->playlist_entry_id) && load_.phase == TPhase::Requested) {
        load_.phase = TPhase::Opening;
        ObserveForLoad();
    }
}

// The engine tells an observed property only when its value changes: a
// station whose first title (or icy-br) equals the one the load before
// ended with would never be told. Observed afresh for each load, every
// property is told once at the start, whatever the load before held.
void TMpvEngine::ObserveForLoad()
{
    if (observedFor_ != 0)
        for (uint64_t kind = IcyBitRate; kind < ObservedKinds; ++kind)
            mpv_unobserve_property(mpv_, observedFor_ * ObservedKinds + kind);
    observedFor_ = load_.id;
    const uint64_t base = load_.id * ObservedKinds;
    mpv_observe_property(mpv_, base + IcyBitRate, "metadata/by-key/icy-br", MPV_FORMAT_STRING);
    mpv_observe_property(mpv_, base + AudioBitRate, "audio-bitrate", MPV_FORMAT_INT64);
    // The codec header's nominal rate (Vorbis, MP3 frames; not Opus).
    mpv_observe_property(mpv_, base + NominalBitRate, "current-tracks/audio/demux-bitrate", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, base + IcyTitle, "metadata/by-key/icy-title", MPV_FORMAT_STRING);
    // The tags of the medium, for an Ogg link those of the link playing now.
    mpv_observe_property(mpv_, base + Tags, "metadata", MPV_FORMAT_NODE);
    // A live stream announces no length; its "duration" is only what is buffered.
    mpv_observe_property(mpv_, base + FileSize, "file-size", MPV_FORMAT_INT64);
    // Its buffered sound ran out and it waits for bytes.
    mpv_observe_property(mpv_, base + PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
}

void TMpvEngine::OnPlaybackRestart()
{
    // Also after a let-out's skip, which is no new first sound.
    if (load_.phase == TPhase::Sounding && load_.output == TOutput::Skipping) {
        load_.output = TOutput::Live;
        SetPaused(false);
        return;
    }
    if (load_.phase != TPhase::Opening)
        return;
    // Without an audio output the engine "plays" nothing; the load then
    // ends with the output's error, reported as the failure it is.
    char* output = mpv_get_property_string(mpv_, "current-ao");
    const bool hasOutput = output != nullptr;
    mpv_free(output);
    if (!hasOutput)
        return;
    load_.phase = TPhase::Sounding;
    startLimit_.stop();
    intakePoll_.start();
    if (volumeAt_ == TVolumeAt::SoundServer)
        ApplyVolume();
    load_.reportedBitRate = BitRate();
    emit Playing(load_.reportedBitRate);
}

void TMpvEngine::OnEndFile(const mpv_event& event)
{
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    if (!IsCurrent(end->playlist_entry_id))
        return;
    if (end->reason == MPV_END_FILE_REASON_ERROR)
        load_.lastError = end->error;
    if (load_.phase == TPhase::Sounding
        && (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR)) {
        const bool finite = load_.finite;
        EndLoad();
        emit Ended(finite ? TEngineEnd::FinishedItem : TEngineEnd::Dropped);
    }
}

void TMpvEngine::OnIdle()
{
    // Nothing left to try: every entry of this load failed.
    if (load_.phase != TPhase::Opening)
        return;
    Fail(load_.lastError == MPV_ERROR_UNKNOWN_FORMAT       ? TEngineFailure::Unrecognized
             : load_.lastError == MPV_ERROR_AO_INIT_FAILED ? TEngineFailure::NoAudioOutput
                                                           : TEngineFailure::CannotOpen);
}

void TMpvEngine::OnPropertyChange(const mpv_event& event)
{
    // Changes still queued from the station before belong to it.
    if (!Heard() || event.reply_userdata / ObservedKinds != load_.id)
        return;
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    const char* text = property->format == MPV_FORMAT_STRING ? *static_cast<char**>(property->data) : nullptr;
    const int64_t number = property->format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(property->data) : 0;
    switch (event.reply_userdata % ObservedKinds) {
    case IcyBitRate:
        load_.bitRate.Announced(text ? QByteArrayView(text) : QByteArrayView());
        ReportBitRate();
        break;
    case AudioBitRate:
        load_.bitRate.Measured(number);
        ReportBitRate();
        break;
    case NominalBitRate:
        load_.bitRate.Nominal(number);
        ReportBitRate();
        break;
    case IcyTitle:
        OnIcyTitle(text);
        break;
    case Tags:
        OnTags(property->format == MPV_FORMAT_NODE ? static_cast<const mpv_node*>(property->data) : nullptr);
        break;
    case FileSize:
        load_.finite = number > 0;
        break;
    case PausedForCache:
        load_.starved = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0;
        break;
    }
}

void TMpvEngine::ReportBitRate()
{
    const int rate = BitRate();
    if (load_.phase != TPhase::Sounding || rate == 0 || rate == load_.reportedBitRate)
        return;
    load_.reportedBitRate = rate;
    emit BitRateChanged(rate);
}

void TMpvEngine::OnIcyTitle(const char* text)
{
    load_.icyTitle = StreamTitle(QByteArray(text));
    UpdateTitle();
}

void TMpvEngine::OnTags(const mpv_node* tags)
{
    // The tags change at each link of a chained stream (and with an ICY title).
    load_.bitRate.NewLink();
    const QByteArray titles = Value(tags, "title");
    const QByteArray artists = Value(tags, "artist");
    const QString title = StreamTitle(LinkOwn(titles, load_.tagTitles));
    const QString artist = StreamTitle(LinkOwn(artists, load_.tagArtists));
    load_.tagTitles = titles;
    load_.tagArtists = artists;
    load_.tagTitle = artist.isEmpty() || title.isEmpty() ? title : artist + QStringLiteral(" - ") + title;
    UpdateTitle();
}

void TMpvEngine::UpdateTitle()
{
    // ICY wins: a station that sends both means its StreamTitle.
    const QString title = load_.icyTitle.isEmpty() ? load_.tagTitle : load_.icyTitle;
    if (title == title_)
        return;
    title_ = title;
    emit TitleChanged(title_);
}

void TMpvEngine::Fail(TEngineFailure why)
{
    EndLoad();
    emit Failed(why);
}

TEngineFactory MpvEngines(TMpvOptions options)
{
    return [options]() -> std::unique_ptr<TEngine> { return std::make_unique<TMpvEngine>(options); };
}
