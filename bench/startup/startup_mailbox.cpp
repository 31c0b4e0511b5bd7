// Fills the user's mailbox of the default post office with phone messages, half of them read,
// for the start-up benchmark: startup_mailbox <count>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

#include "benchmailbox.h"
#include "mail/mapi/profiles.h"
#include "mail/postoffice/postoffice.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = app.arguments().value(1).toInt();
    // The profile the setup of a first start would write, so that the program starts at once.
    EnsureDefaultProfile();
    QDir().mkpath(DefaultPostOfficePath());
    Maildir box = PostOffice(DefaultPostOfficePath()).mailbox(DefaultMailbox());
    box.ensure();
    const QString path = DefaultPostOfficePath() + QLatin1Char('/') + DefaultMailbox();
    const qint64 start = QDateTime::currentSecsSinceEpoch() - count;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.M%2P4242Q%3.bench").arg(start + i).arg(i * 7).arg(i);
        const bool read = i % 2 == 0;
        QFile file(path + (read ? QStringLiteral("/cur/") + name + QStringLiteral(":2,S") : QStringLiteral("/new/") + name));
        if (!file.open(QIODevice::WriteOnly) || file.write(BenchMailbox::Sample(i, true)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
