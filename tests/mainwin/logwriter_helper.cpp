// A second program on the same log file: logs as many slips as it is told, through the
// program's own LogMessage, and prints the last record's ID.
//   logwriter_helper <log path> <count>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

#include "data/jet/jeterror.h"
#include "data/moddatalog.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {
// Any box the log shows is a failure of the test: it is printed and answered No.
class PrintedBoxes : public MessageBoxService
{
public:
    int msgBox(const QString &text, int, const QString &title) override
    {
        std::printf("box %s: %s\n", qPrintable(title), qPrintable(text));
        return MsgBoxAnswer::No;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return std::nullopt; }
};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    InstallMessageBoxService(std::make_unique<PrintedBoxes>());
    Settings::shared().SetMessageLog(QString::fromLocal8Bit(argv[1]));
    Settings::shared().SetMessageLogEnabled(true);
    const int count = QByteArray(argv[2]).toInt();
    qint32 last = 0;
    try {
        for (int i = 0; i < count; ++i) {
            LogSlip slip;
            slip.date = QStringLiteral("5/14/96");
            slip.time = QStringLiteral("%1:%2 PM").arg(1 + i / 60 % 12).arg(i % 60, 2, 10, QLatin1Char('0'));
            slip.to = QStringLiteral("Writer %1").arg(i);
            slip.caller = QStringLiteral("Caller %1").arg(i);
            QString errorText;
            const qint32 id = LogMessage(slip, errorText);
            if (id <= last || !errorText.isEmpty()) {
                std::printf("record %d not written\n", i);
                return 1;
            }
            last = id;
        }
    } catch (const JetError &error) {
        std::printf("error %s\n", qPrintable(error.description()));
        return 1;
    }
    std::printf("last %d\n", last);
    return 0;
}
