#include "features/WindowFeatures.h"

#include "Main.h"
#include "playback/Player.h"
#include "window/StatusToolTip.h"
#include "playback/VolumeControl.h"
#include "window/Accessibility.h"
#include "window/HeadStart.h"
#include "window/NowPlaying.h"
#include "window/StatusSpeech.h"
#include "window/VolumeInput.h"

TWindowFeatures::TWindowFeatures(TRadio& radio) : volume_(new TVolumeControl(radio.Player(), this))
{
    // The volume from the keys and from the wheel over the bottom bar; the
    // status line's tooltip shows it.
    new TVolumeInput(*volume_, radio, radio.Page(), radio.BottomBar(), this);
    connect(volume_, &TVolumeControl::VolumeChange, &radio, &TRadio::PlayerVolumeChange);

    // The player opens a station ahead of the double click, Play or Enter
    // that asks for it.
    auto* headStart = new THeadStart(radio.Player(), {}, this);
    connect(&radio, &TRadio::SelectionChange, headStart, [&radio, headStart] {
        const auto row = radio.SelectedRow();
        headStart->Selected(row ? &*row : nullptr);
    });
    connect(&radio, &TRadio::RowPressed, headStart, [&radio, headStart] {
        if (const auto row = radio.SelectedRow())
            headStart->Pressed(*row);
    });

    // What a screen reader is told unasked: the status line, the volume, a
    // new title, a stop; and where it reads the title.
    announcer_ = new TAnnouncer(&radio.BottomBar());
    connect(&radio, &TRadio::StatusTextChange, announcer_, &TAnnouncer::Announce);
    connect(volume_, &TVolumeControl::VolumeChange, announcer_,
            [announcer = announcer_.data()](int volume) { announcer->Announce(VolumeText(volume)); });
    nowPlaying_ = new TNowPlaying(radio.StatusLine());
    nowPlaying_->Show(radio.Player().Status().title);
    connect(&radio.Player(), &TPlayer::StatusChange, announcer_,
            [this, before = radio.Player().Status()](const TPlayerStatus& status) mutable {
                nowPlaying_->Show(status.title);
                for (const QString& text : SpokenOnStatusChange(before, status))
                    announcer_->Announce(text);
                before = status;
            });
}

TWindowFeatures::~TWindowFeatures()
{
    delete announcer_;
    delete nowPlaying_;
}

std::unique_ptr<TWindowFeatures> StartWindowFeatures(TRadio& radio) { return std::make_unique<TWindowFeatures>(radio); }
