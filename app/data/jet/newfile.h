#pragma once

// Making a database file so that it appears whole or not at all: it is made under a name of
// its own beside its place and renamed into place once complete, so that a program killed
// while making it leaves nothing under the file's name. Not part of the layer's interface.

#include <QString>

// A new, empty file beside the target, for the engine to make the database in. In a folder
// that its group may write (an office's shared folder, setgid, which gives the file its group)
// the group may read and write it too, whatever the umask, so that every member can write the
// database; anywhere else it is the user's alone. Leftovers of makings that never finished,
// that no open holds any more, go first. Throws JetError.
QString MakeFileBeside(const QString &target);

// Puts the finished file in place of the target, which must still be missing: an empty file
// there, and a journal left beside it, are leftovers of a making that never finished (the
// journal would otherwise be played back into the new file at its first open). The made file
// is removed when it cannot be put there. Throws JetError (3204 when a file came to stand at
// the target meanwhile).
void PlaceNewFile(const QString &made, const QString &target);

// Removes the file being made, and its journal.
void DiscardNewFile(const QString &made);
