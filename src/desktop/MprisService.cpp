/*
 * Mirrors the player's status on the bus and turns bus requests into player and window calls. The
 * constructor takes a first snapshot and connects to the signals of the player and the volume;
 * Publish then puts the object and a name on the bus. From there PlayerChanged and
 * PlayChoiceChanged lead to Refresh, which compares new values with the cached ones and hands only
 * the differences to AnnounceChanged. Property reads return the cached values, except the volume,
 * which is read from its control each time.
 */
#include "desktop/MprisService.h"

#include "desktop/MprisAdaptors.h"
#include "desktop/MprisValues.h"
#include "playback/VolumeControl.h"
#include "playback/Player.h"

#include <QCoreApplication>
#include <QDBusMessage>

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.kavoraradio");

} // namespace

// Returns null when the bus is not connected or Publish fails. After a failed Publish the service
// is destroyed, but its serviceName_ is still empty, so the destructor leaves the bus alone.
std::unique_ptr<TMprisService> TMprisService::Start(const QDBusConnection& bus, TPlayer& player, TVolumeControl& volume,
                                                    TMprisWindow window)
{
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<TMprisService> service(new TMprisService(bus, player, volume, std::move(window)));
    if (!service->Publish())
        return nullptr;
    return service;
}

QString TMprisService::BusName() { return kServiceName; }

TMprisService::TMprisService(const QDBusConnection& bus, TPlayer& player, TVolumeControl& volume, TMprisWindow window)
    : bus_(bus), player_(player), volume_(volume), window_(std::move(window))
{
    // The adaptors belong to this object as its children and must exist before Publish exports
    // them.
    new TMprisRootAdaptor(this);
    new TMprisPlayerAdaptor(this);
    // The first values are stored without a signal, as nothing is published yet; Refresh later
    // announces only what differs from them.
    playerStatus_ = player_.Status();
    status_ = MprisPlaybackStatus(playerStatus_.state);
    canPlay_ = window_.CanPlay();
    canGoNext_ = StationRowStep(window_.Stations, TStep::Next).has_value();
    canGoPrevious_ = StationRowStep(window_.Stations, TStep::Previous).has_value();
    station_ = playerStatus_.stationName;
    title_ = playerStatus_.title;
    metadata_ = MprisMetadata(track_, station_, title_);
    connect(&player_, &TPlayer::StatusChange, this, &TMprisService::PlayerChanged);
    connect(&volume_, &TVolumeControl::VolumeChange, this, [this] {
        AnnounceChanged({{QStringLiteral("Volume"), Volume()}});
    });
}

TMprisService::~TMprisService()
{
    if (serviceName_.isEmpty())
        return;
    bus_.unregisterObject(kObjectPath);
    bus_.unregisterService(serviceName_);
}

bool TMprisService::Publish()
{
    // The object is registered before the name, so a client that sees the name appear already
    // finds the object behind it.
    if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // The plain name is tried first, then one made unique by the process id: for process 4242 it
    // ends in kavoraradio.instance4242.
    for (const QString& name :
         {kServiceName,
          kServiceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (bus_.registerService(name)) {
            serviceName_ = name;
            return true;
        }
    }
    bus_.unregisterObject(kObjectPath);
    return false;
}

QString TMprisService::PlaybackStatus() const { return status_; }

double TMprisService::Volume() const { return MprisVolumeFromPlayer(volume_.Volume()); }

// Announced by the volume's own signal, as a change from the keyboard is.
void TMprisService::SetVolume(double volume) { volume_.Set(PlayerVolumeFromMpris(volume)); }

void TMprisService::Play()
{
    if (status_ != QStringLiteral("Playing"))
        window_.Play();
}

void TMprisService::Stop()
{
    if (status_ != QStringLiteral("Stopped"))
        player_.stop();
}

void TMprisService::PlayPause()
{
    if (status_ == QStringLiteral("Playing"))
        Stop();
    else
        Play();
}

void TMprisService::Go(TStep step)
{
    // With no station row in that direction there is no value, and the request does nothing.
    if (const std::optional<int> row = StationRowStep(window_.Stations, step))
        window_.PlayRow(*row);
}

void TMprisService::Raise() { window_.Raise(); }

void TMprisService::Quit() { window_.Quit(); }

void TMprisService::PlayerChanged(const TPlayerStatus& status)
{
    playerStatus_ = status;
    Refresh(false);
}

void TMprisService::Refresh(bool listChanged)
{
    QVariantMap changed;
    const QString status = MprisPlaybackStatus(playerStatus_.state);
    if (status != status_) {
        status_ = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status_);
    }
    // Stores a flag and records it under its property name, but only if it differs from the cached
    // one.
    const auto follow = [&changed](bool now, bool& held, const char* property) {
        if (now == held)
            return;
        held = now;
        changed.insert(QString::fromLatin1(property), held);
    };
    follow(window_.CanPlay(), canPlay_, "CanPlay");
    if (listChanged) {
        follow(StationRowStep(window_.Stations, TStep::Next).has_value(), canGoNext_, "CanGoNext");
        follow(StationRowStep(window_.Stations, TStep::Previous).has_value(), canGoPrevious_, "CanGoPrevious");
    }
    const QString& station = playerStatus_.stationName;
    const QString& title = playerStatus_.title;
    if (station != station_ || title != title_) {
        station_ = station;
        title_ = title;
        // Each change of station or title takes a new number, so clients see a new track: the
        // snapshot is track 0, the first title to arrive makes it track 1.
        metadata_ = MprisMetadata(++track_, station_, title_);
        changed.insert(QStringLiteral("Metadata"), metadata_);
    }
    if (!changed.isEmpty())
        AnnounceChanged(changed);
}

void TMprisService::AnnounceChanged(const QVariantMap& changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and the names of invalidated properties;
    // that last list is empty because every change is sent with its value.
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}
