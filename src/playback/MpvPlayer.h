#pragma once
#include "Player.h"

// The player over libmpv.
class TMpvPlayer : public TPlayer {
    Q_OBJECT
public:
    explicit TMpvPlayer(QObject* parent = nullptr);
    ~TMpvPlayer() override;

    void setURL(const QString& url) override;
    QString URL() const override { return url_; }
    int playState() const override { return state_; }
    void setBufferingTime(int milliseconds) override { bufferingTime_ = milliseconds; }
    int bufferingTime() const override { return bufferingTime_; }
    int bitRate() const override { return 0; }
    void stop() override;
    void close() override;
    void setVolume(int volume) override { volume_ = volume; }
    int volume() const override { return volume_; }
    QString nowPlaying() const override { return {}; }

private:
    QString url_ = QStringLiteral("mms://");
    int state_ = 0;
    int bufferingTime_ = 0;
    int volume_ = 50;
};
