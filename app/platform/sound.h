#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// How a wave file is played: waiting until it has ended, or in the background.
namespace SoundFlags {
enum : int { Sync = 0, Async = 1 };
}

// A clip is never waited for longer than this, so that a sound of minutes, or one that never
// ends, cannot hold the program.
constexpr std::chrono::milliseconds MaxSoundWait{10000};

// The system's sounds: a wave file played, and the beep.
class SoundService
{
public:
    virtual ~SoundService() = default;
    // False when the file cannot be played; a sound still playing is stopped first.
    virtual bool playSound(const QString &file, int flags) = 0;
    virtual void beep() = 0;
};

// Qt Multimedia for wave files, the application's beep.
class QtSoundService : public SoundService
{
public:
    QtSoundService();
    ~QtSoundService() override;
    bool playSound(const QString &file, int flags) override;
    void beep() override;

private:
    void stop();
    struct Clip;
    std::unique_ptr<Clip> m_playing;
};

// How long a wave file plays, from its header; no value when it is not a wave file that can
// be played. A clip whose data runs past the file's end lasts as long as the bytes there.
std::optional<std::chrono::milliseconds> WaveLength(const QString &file);

// Replaces the service and returns the one it replaced.
std::unique_ptr<SoundService> InstallSoundService(std::unique_ptr<SoundService> service);
SoundService &Sound();

bool sndPlaySound(const QString &file, int flags);
void Beep();
