/*
 * Records sound requests instead of playing them, with a scope object that swaps the service in
 * and out.
 */
#include "scriptedsound.h"

#include <QFileInfo>

#include <ostream>

bool ScriptedSound::playSound(const QString &file, int flags)
{
    // Recorded before the file is checked, so failed attempts are listed too.
    played.push_back({file, flags});
    return QFileInfo(file).isFile() && !unplayable.contains(file);
}

ScriptedSoundScope::ScriptedSoundScope()
{
    auto sound = std::make_unique<ScriptedSound>();
    m_sound = sound.get();
    m_previous = InstallSoundService(std::move(sound));
}

ScriptedSoundScope::~ScriptedSoundScope()
{
    InstallSoundService(std::move(m_previous));
}

void PrintTo(const PlayedSound &sound, std::ostream *os)
{
    *os << "{file \"" << sound.file.toStdString() << "\", flags " << sound.flags << "}";
}
