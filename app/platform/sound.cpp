#include "platform/sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <functional>

using std::chrono::milliseconds;

namespace {

std::unique_ptr<SoundService> &installedService()
{
    static std::unique_ptr<SoundService> service = std::make_unique<QtSoundService>();
    return service;
}

// Time for the clip to load and the output to start, on top of the clip's own length.
constexpr milliseconds StartAllowance{2000};

// Wave formats Qt's sound effect decodes: integer PCM, IEEE float, and the extensible header.
bool PlayableFormat(quint16 format)
{
    return format == 1 || format == 3 || format == 0xFFFE;
}

quint16 Word(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 DoubleWord(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

std::optional<milliseconds> WaveLength(const QString &file)
{
    // Only a regular file: opening a FIFO would wait for a writer for ever.
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    QFile wave(file);
    if (!wave.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray riff = wave.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 bytesPerSecond = 0;
    for (;;) {
        const QByteArray header = wave.read(8);
        if (header.size() < 8)
            return std::nullopt;
        const QByteArray id = header.left(4);
        const quint32 size = DoubleWord(header, 4);
        qint64 rest = size;
        if (id == "fmt ") {
            const QByteArray format = wave.read(16);
            if (size < 16 || format.size() < 16)
                return std::nullopt;
            const quint16 channels = Word(format, 2);
            bytesPerSecond = DoubleWord(format, 8);
            if (!PlayableFormat(Word(format, 0)) || channels == 0 || bytesPerSecond == 0)
                return std::nullopt;
            rest -= 16;
        } else if (id == "data") {
            if (bytesPerSecond == 0)
                return std::nullopt;
            const qint64 bytes = std::min<qint64>(size, wave.size() - wave.pos());
            return milliseconds(bytes * 1000 / bytesPerSecond);
        }
        // Chunks are padded to an even length.
        if (!wave.seek(wave.pos() + rest + (size & 1)))
            return std::nullopt;
    }
}

struct QtSoundService::Clip {
    QSoundEffect effect;
    QTimer deadline;
    bool started = false;
    bool ended = false;
    bool failed = false;
    bool timedOut = false;

    // Plays the file; done runs once the clip has ended, failed or run out of time.
    Clip(const QString &file, milliseconds limit, const std::function<void()> &done)
    {
        deadline.setSingleShot(true);
        auto finish = [this, done] {
            deadline.stop();
            effect.stop();
            done();
        };
        auto startWhenReady = [this, finish] {
            if (effect.status() == QSoundEffect::Error) {
                failed = true;
                finish();
            } else if (effect.status() == QSoundEffect::Ready && !started) {
                started = true;
                effect.play();
            }
        };
        QObject::connect(&effect, &QSoundEffect::statusChanged, &effect, startWhenReady);
        QObject::connect(&effect, &QSoundEffect::playingChanged, &effect, [this, finish] {
            if (started && !effect.isPlaying() && !ended) {
                ended = true;
                finish();
            }
        });
        QObject::connect(&deadline, &QTimer::timeout, &effect, [this, finish] {
            timedOut = true;
            finish();
        });
        deadline.start(limit);
        effect.setSource(QUrl::fromLocalFile(file));
        startWhenReady();
    }
};

QtSoundService::QtSoundService() = default;
QtSoundService::~QtSoundService()
{
    // After the application object is gone, a sound effect can no longer be torn down.
    if (!QCoreApplication::instance())
        (void)m_playing.release();
}

void QtSoundService::stop()
{
    m_playing.reset();
}

bool QtSoundService::playSound(const QString &file, int flags)
{
    // A new sound ends the one playing in the background.
    stop();
    // Without an audio output Qt's sound effect reports success and "plays" for ever.
    if (QMediaDevices::audioOutputs().isEmpty())
        return false;
    const auto length = WaveLength(file);
    if (!length)
        return false;
    const milliseconds limit = std::min(*length + StartAllowance, MaxSoundWait);
    if (flags & SoundFlags::Async) {
        m_playing = std::make_unique<Clip>(file, limit, [] {});
        return !m_playing->failed;
    }
    // User input waits until the sound has finished, as the system's synchronous play makes it.
    QEventLoop loop;
    Clip clip(file, limit, [&loop] { loop.quit(); });
    if (!clip.failed)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (clip.failed)
        return false;
    if (clip.timedOut)
        return clip.started && limit == MaxSoundWait;  // a long clip cut short has played; a short one
                                                       // still "playing" past its end has no output
    return true;
}

void QtSoundService::beep()
{
    QApplication::beep();
}

std::unique_ptr<SoundService> InstallSoundService(std::unique_ptr<SoundService> service)
{
    std::unique_ptr<SoundService> previous = std::move(installedService());
    installedService() = std::move(service);
    return previous;
}

SoundService &Sound()
{
    return *installedService();
}

bool sndPlaySound(const QString &file, int flags)
{
    return Sound().playSound(file, flags);
}

void Beep()
{
    Sound().beep();
}
