/*
 * Keeps a copy of what the desktop was last told and announces only the differences. The
 * constructor fills that copy before Publish makes the object reachable, so the first reads
 * already get real values. Player signals and PlayChoiceChanged lead to Refresh, which compares,
 * stores and announces. Requests from the desktop go the other way, to the player, the volume or
 * the window's callbacks.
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

std::unique_ptr<TMprisService> TMprisService::Start(const QDBusConnection& bus, TPlayer& player,
                                                    TVolumeControl& volume, TMprisWindow window)
{
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<TMprisService> service(new TMprisService(bus, player, volume, std::move(window)));
    // On failure the service is destroyed here with serviceName_ still empty, so its destructor
    // leaves the bus alone.
    if (!service->Publish())
        return nullptr;
    return service;
}

QString TMprisService::BusName() { return kServiceName; }

TMprisService::TMprisService(const QDBusConnection& bus, TPlayer& player, TVolumeControl& volume,
                             TMprisWindow window)
    : bus_(bus), player_(player), volume_(volume), window_(std::move(window))
{
    // Both adaptors must exist before Publish exports them; as children they are deleted with the
    // service.
    new TMprisRootAdaptor(this);
    new TMprisPlayerAdaptor(this);
    status_ = MprisPlaybackStatus(player_.playState());
    canPlay_ = window_.CanPlay();
    station_ = window_.StationName();
    title_ = player_.nowPlaying();
    metadata_ = MprisMetadata(track_, station_, title_);
    connect(&player_, &TPlayer::StatusChange, this, &TMprisService::Refresh);
    connect(&player_, &TPlayer::NowPlayingChange, this, &TMprisService::Refresh);
    // The volume has no stored copy: it is read afresh for each signal, and Refresh does not
    // handle it.
    connect(&volume_, &TVolumeControl::VolumeChange, this,
            [this] { AnnounceChanged({{QStringLiteral("Volume"), Volume()}}); });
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
    // The object goes up before the name, so a client that sees the name appear finds something to
    // talk to.
    if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // If the plain name is taken, process 4242 tries the same name ending in ".instance4242".
    for (const QString& name :
         {kServiceName, kServiceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        if (bus_.registerService(name)) {
            serviceName_ = name;
            return true;
        }
    }
    // Neither name was granted, so the object registration is undone.
    bus_.unregisterObject(kObjectPath);
    return false;
}

QString TMprisService::PlaybackStatus() const { return status_; }

double TMprisService::Volume() const { return MprisVolumeFromPlayer(volume_.Volume()); }

// Announced by the volume's own signal, as a change from the keyboard is.
void TMprisService::SetVolume(double volume) { volume_.Set(PlayerVolumeFromMpris(volume)); }

void TMprisService::Play()
{
    // Buffering and Transitioning also count as "Playing", so a repeated Play does not restart a
    // station that is still connecting.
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

void TMprisService::Raise() { window_.Raise(); }

void TMprisService::Quit() { window_.Quit(); }

void TMprisService::Refresh()
{
    QVariantMap changed;
    const QString status = MprisPlaybackStatus(player_.playState());
    if (status != status_) {
        status_ = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status_);
    }
    const bool canPlay = window_.CanPlay();
    if (canPlay != canPlay_) {
        canPlay_ = canPlay;
        changed.insert(QStringLiteral("CanPlay"), canPlay_);
    }
    const QString station = window_.StationName();
    const QString title = player_.nowPlaying();
    if (station != station_ || title != title_) {
        station_ = station;
        title_ = title;
        // A new number gives each station or title change its own track id; the first change after
        // the start, from 0, becomes track 1.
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
    // The last argument lists properties whose new values are not sent; it is empty because
    // `changed` carries them.
    signal << kPlayerInterface << changed << QStringList();
    bus_.send(signal);
}
