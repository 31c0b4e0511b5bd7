#pragma once

class QString;

// Opens a file of that type (a MIME type such as "application/pdf") in the application the
// desktop has chosen for it, started directly with the file as its one argument: no shell sees
// the path. False when the desktop has no such application or it could not be started.
bool OpenWithDesktop(const QString &path, const char *mimeType);
