#pragma once
#include <QByteArrayView>
#include <cstdint>
#include <vector>

// Which bit rate to show for what plays, from what the stream says of itself
// and what the decoder measures: the rate the server announces (icy-br) when
// plausible; else the codec header's nominal rate (Vorbis, MP3 frames name
// one); else an average of the decoder's measurements. Those are taken over
// about a second of packets each, and the first of a new link also counts
// the link's headers (96 kbit/s Vorbis reads 24, then 90): the first
// measurement of an open and of each link is left out, and the shown average
// moves only when a newer one differs by more than a few percent (VBR,
// chained links). Nothing under 1 kbit/s is ever shown: 0 means unknown.
//
// One choice per open; it is told what the engine reports and answers.
class TBitRateChoice {
public:
    // icy-br as sent: kbit/s, sometimes "128,128"; anything else counts as
    // not announced.
    void Announced(QByteArrayView icyBr);
    // The codec header's nominal rate in bits per second, 0 when it names none.
    void Nominal(int64_t bitsPerSecond);
    // One of the decoder's measurements, bits per second.
    void Measured(int64_t bitsPerSecond);
    // A new link of a chained stream begins.
    void NewLink();

    // Bits per second; 0 while nothing is known.
    int Shown() const;

private:
    int64_t announced_ = 0;
    int64_t nominal_ = 0;
    int64_t averaged_ = 0;          // the measured rate as shown
    bool skipNext_ = true;          // the next measurement is a link's first
    std::vector<int64_t> recent_{}; // this link's measurements, the latest last
};
