#pragma once

#include <QString>
#include <QStringList>

#include <iosfwd>
#include <memory>
#include <vector>

#include "platform/sound.h"

// A wave file as the program asked for it to be played.
struct PlayedSound {
    QString file;
    int flags = 0;
    bool operator==(const PlayedSound &) const = default;
};

// Stands in for a sound card: records every sound and beep. A file plays when it is a regular
// file not listed as unplayable; anything else cannot be played.
class ScriptedSound : public SoundService
{
public:
    bool playSound(const QString &file, int flags) override;
    void beep() override { ++beeps; }

    std::vector<PlayedSound> played;
    int beeps = 0;
    QStringList unplayable;
};

// Installs a scripted sound service for the life of a test and puts the previous one back.
class ScriptedSoundScope
{
public:
    ScriptedSoundScope();
    ~ScriptedSoundScope();
    ScriptedSound &sound() { return *m_sound; }

private:
    ScriptedSound *m_sound;
    std::unique_ptr<SoundService> m_previous;
};

void PrintTo(const PlayedSound &sound, std::ostream *os);
