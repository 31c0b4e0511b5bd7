#include "platform/telephony.h"

#include <QRegularExpression>
#include <QUrl>

#include <gio/gio.h>

namespace {

std::unique_ptr<TelephonyService> &installedService()
{
    static std::unique_ptr<TelephonyService> service = std::make_unique<DesktopTelephony>();
    return service;
}

bool IsVisualSeparator(QChar c)
{
    return c == u'-' || c == u'.' || c == u'(' || c == u')' || c == u' ';
}

// Digits and visual separators, with at least one digit and perhaps a leading "+".
bool IsPhoneNumber(const QString &text)
{
    bool digits = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (!IsVisualSeparator(c) && !(c == u'+' && i == 0))
            return false;
    }
    return digits;
}

} // namespace

QString TelephoneUrl(const QString &number)
{
    // An extension as offices write it after the number: "x12", "ext 12", "ext. 12", "#12".
    static const QRegularExpression extension(QStringLiteral("^(.*?) *(?:x|ext\\.?|extension|#)[ .]*([0-9]+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch withExtension = extension.match(number);
    const QString main = withExtension.hasMatch() ? withExtension.captured(1) : number;
    if (!IsPhoneNumber(main))
        return {};
    // What a tel: URL may hold as it stands stays readable; only the blanks need encoding.
    QString url = QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(main, "+-.()"));
    if (withExtension.hasMatch())
        url += QStringLiteral(";ext=") + withExtension.captured(2);
    return url;
}

std::optional<int> DesktopTelephony::requestMakeCall(const QString &destAddress)
{
    const QString url = TelephoneUrl(destAddress);
    if (url.isEmpty())
        return TapiResult::InvalidDestAddress;
    // GIO reads the desktop's own choice of handler (mimeapps.list) and starts it with the URL
    // as one argument: no shell sees the number. Qt's openUrl cannot say that no handler exists.
    GAppInfo *handler = g_app_info_get_default_for_uri_scheme("tel");
    if (!handler)
        return TapiResult::NoRequestRecipient;
    const QByteArray uri = url.toLatin1();
    GList uris{const_cast<char *>(uri.constData()), nullptr, nullptr};
    GError *error = nullptr;
    const bool started = g_app_info_launch_uris(handler, &uris, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(handler);
    return started ? TapiResult::Success : TapiResult::NoRequestRecipient;
}

std::unique_ptr<TelephonyService> InstallTelephonyService(std::unique_ptr<TelephonyService> service)
{
    std::swap(installedService(), service);
    return service;
}

TelephonyService &Telephony()
{
    return *installedService();
}

std::optional<int> tapiRequestMakeCall(const QString &destAddress)
{
    return Telephony().requestMakeCall(destAddress);
}
