/*
 * Runs the streaming harness for tests and measures the sound that comes out of the engine.
 * TTestStreams starts the script, waits for its port and its ready line, then sends it commands
 * over standard input. EncodeTone makes tones of known pitch; ReadWav and ToneFrequency turn a
 * recorded WAV file back into a pitch to compare.
 */
#include "support/TestStreams.h"

#include <QFile>
#include <cmath>
#include <cstring>

TTestStreams::TTestStreams(const QStringList& sources)
{
    QStringList arguments{QStringLiteral(KAVORA_TEST_HARNESS_DIR "/streams.py")};
    for (const QString& source : sources)
        arguments << QStringLiteral("--source") << source;
    if (!process_.Start(QStringLiteral("/usr/bin/python3"), arguments))
        return;
    // The 30 seconds apply to each line, not to the whole start. When the process ends or falls
    // silent the loop stops with ready_ still false.
    while (const auto line = process_.NextLine(30000)) {
        if (line->startsWith("PORT "))
            port_ = line->mid(5).toInt();
        if (*line == "READY") {
            // READY counts only after a usable port, since Url() needs one.
            ready_ = port_ > 0;
            return;
        }
    }
}

TTestStreams::~TTestStreams() = default;

QString TTestStreams::Url(const QString& mount) const
{
    // The mount brings its own leading slash ("/a.mp3"), unlike the path given to
    // THttpTestServer::Url.
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + mount;
}

bool TTestStreams::Command(const QString& line, int timeoutMs)
{
    process_.Write(line.toUtf8() + '\n');
    // The next line is taken as the answer to this command, so commands go one at a time.
    const auto answer = process_.NextLine(timeoutMs);
    return answer && *answer == "OK";
}

bool EncodeTone(const QString& path, int frequency, double seconds, const QStringList& codec)
{
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds),
                    QStringLiteral("-ac"), QStringLiteral("2")}
            + codec + QStringList{path});
    // The exit code means something only after a normal exit; a program that cannot start or runs
    // past 20 seconds also gives false.
    return ffmpeg.waitForFinished(20000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

QStringList Mp3At(int kbps)
{
    return {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
            QStringLiteral("%1k").arg(kbps)};
}

TWavSound ReadWav(const QString& path)
{
    TWavSound sound;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sound;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return sound;
    // Little-endian: bytes 44 AC give 0xAC44, or 44100. The quint8 casts keep bytes above 7F from
    // turning negative. Neither reader checks bounds; the callers do so first.
    auto u16 = [&](qsizetype at) { return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    int format = 0, channels = 0, bits = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            format = u16(at + 8);
            channels = u16(at + 10);
            sound.sampleRate = int(u32(at + 12));
            bits = u16(at + 22);
            if (format == 0xFFFE && at + 34 <= bytes.size())
                format = u16(at + 32); // the sub-format of an extensible header
        } else if (id == "data") {
            // The size may be a placeholder while the engine writes: take what is there.
            at += 8;
            // Bytes for one sample of every channel: 16-bit stereo gives 4. It is 0 when no usable
            // "fmt " chunk came before the data, and the sound then stays empty.
            const int frame = channels * bits / 8;
            if (frame <= 0)
                return sound;
            // Stepping by whole frames and reading at each start picks the first channel; an
            // incomplete frame at the end is dropped. Other sample formats give a sample rate but
            // no samples.
            for (qsizetype p = at; p + frame <= bytes.size(); p += frame) {
                if (format == 3 && bits == 32) {
                    float v;
                    std::memcpy(&v, bytes.constData() + p, 4);
                    sound.samples.push_back(v);
                } else if (format == 1 && bits == 16) {
                    sound.samples.push_back(qint16(u16(p)) / 32768.0f);
                } else if (format == 1 && bits == 32) {
                    sound.samples.push_back(qint32(u32(p)) / 2147483648.0f);
                }
            }
            return sound;
        }
        // Chunks are padded to even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return sound;
}

double ToneFrequency(const TWavSound& sound, size_t first, size_t count)
{
    if (sound.sampleRate <= 0 || first + count > sound.samples.size() || count < 100)
        return 0;
    float peak = 0;
    for (size_t i = first; i < first + count; ++i)
        peak = std::max(peak, std::fabs(sound.samples[i]));
    // A peak under one percent of full scale counts as silence, so faint noise is not measured as
    // a tone.
    if (peak < 0.01f)
        return 0;
    size_t crossings = 0, firstCrossing = 0, lastCrossing = 0;
    for (size_t i = first + 1; i < first + count; ++i)
        if (sound.samples[i - 1] < 0 && sound.samples[i] >= 0) {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    // Three crossings span two full periods, and the distance divided by below cannot be 0.
    if (crossings < 3)
        return 0;
    // There is one period fewer than crossings: 45 crossings spread over 4410 samples at 44100 Hz
    // give 44 * 44100 / 4410 = 440 Hz.
    return double(crossings - 1) * sound.sampleRate / double(lastCrossing - firstCrossing);
}

double TailFrequency(const TWavSound& sound, double seconds)
{
    // A sound shorter than `seconds` is measured whole; an unread file gives a count of 0, and so
    // a frequency of 0.
    const size_t count = std::min(sound.samples.size(), size_t(seconds * sound.sampleRate));
    return ToneFrequency(sound, sound.samples.size() - count, count);
}
