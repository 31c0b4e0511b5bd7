#include "platform/desktopfiles.h"

#include <QString>
#include <QUrl>

#include <gio/gio.h>

bool OpenWithDesktop(const QString &path, const char *mimeType)
{
    // The type is named rather than guessed from the file: the desktop's choice for it is in
    // mimeapps.list, which GIO reads, while guessing needs a MIME database that may be absent.
    GAppInfo *handler = g_app_info_get_default_for_type(mimeType, FALSE);
    if (!handler)
        return false;
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GList uris{const_cast<char *>(uri.constData()), nullptr, nullptr};
    GError *error = nullptr;
    const bool started = g_app_info_launch_uris(handler, &uris, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(handler);
    return started;
}
