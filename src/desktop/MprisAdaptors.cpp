/*
 * Passes bus calls and property reads straight on to the service and holds no playback state, so
 * there is nothing here to keep in step. Both adaptors are children of the service, which deletes
 * them along with itself.
 */
#include "desktop/MprisAdaptors.h"

#include "desktop/MprisService.h"

// The parent handed to the base class must be the object registered on the bus, because
// ExportAdaptors looks for adaptors among that object's children.
TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

void TMprisRootAdaptor::Raise() { service_->Raise(); }
void TMprisRootAdaptor::Quit() { service_->Quit(); }

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

QString TMprisPlayerAdaptor::PlaybackStatus() const { return service_->PlaybackStatus(); }
QVariantMap TMprisPlayerAdaptor::Metadata() const { return service_->Metadata(); }
bool TMprisPlayerAdaptor::CanPlay() const { return service_->CanPlay(); }
bool TMprisPlayerAdaptor::CanGoNext() const { return service_->CanGoNext(); }
bool TMprisPlayerAdaptor::CanGoPrevious() const { return service_->CanGoPrevious(); }
double TMprisPlayerAdaptor::Volume() const { return service_->Volume(); }
void TMprisPlayerAdaptor::SetVolume(double volume) { service_->SetVolume(volume); }

void TMprisPlayerAdaptor::Play() { service_->Play(); }
// A live stream cannot be held: pausing stops it.
void TMprisPlayerAdaptor::Pause() { service_->Stop(); }
void TMprisPlayerAdaptor::PlayPause() { service_->PlayPause(); }
void TMprisPlayerAdaptor::Stop() { service_->Stop(); }
void TMprisPlayerAdaptor::Next() { service_->Next(); }
void TMprisPlayerAdaptor::Previous() { service_->Previous(); }
