// Opens a database file the way another copy of the program would, and says how it went:
//   jetopen_helper <path> shared|exclusive [add] [hold] [write <ms>]
// prints "opened" or "error <number>"; with add, adds a log record and prints "added <ID>";
// with hold, keeps the file open until its standard input ends; with write, holds a write
// transaction (the engine's exclusive lock) for that many milliseconds, saying "writing" when
// it has the lock and "written" when it is done.
//   jetopen_helper <path> make-log|make-caller
// makes a log or a caller file at the path as the program does, and prints "made", or each box
// shown ("box <text>") and "not made".
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <iostream>
#include <string>

#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {

// No one answers here: each box is written out and gets its default button.
class PrintedBoxes : public MessageBoxService
{
public:
    int msgBox(const QString &text, int, const QString &) override
    {
        std::cout << "box " << text.toStdString() << std::endl;
        return MsgBoxAnswer::Ok;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return std::nullopt; }
};

int Make(const QString &path, const QString &what)
{
    InstallMessageBoxService(std::make_unique<PrintedBoxes>());
    bool made = false;
    if (what == QLatin1String("make-log")) {
        made = CreateLogDatabase(path);
    } else {
        Settings::shared().SetCallerMDB(path);
        made = CreateCallerDatabase();
    }
    std::cout << (made ? "made" : "not made") << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    if (args[2].startsWith(QLatin1String("make-")))
        return Make(args[1], args[2]);
    const QStringList actions = args.mid(3);
    try {
        Database db = DBEngine::Workspaces(0).OpenDatabase(args[1], args[2] == QLatin1String("exclusive") ? dbOpenExclusive : 0);
        std::cout << "opened" << std::endl;
        if (actions.contains(QLatin1String("add"))) {
            Recordset log = db.OpenRecordset(QStringLiteral("Messages"));
            log.AddNew();
            log.SetValue(QStringLiteral("Caller"), QStringLiteral("From the other program"));
            log.Update();
            log.SetBookmark(log.LastModified());
            std::cout << "added " << log.Value(QStringLiteral("ID")).toInt() << std::endl;
        }
        if (const qsizetype write = actions.indexOf(QLatin1String("write")); write >= 0) {
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(args[1]);
            QSqlQuery query(writer.open() ? writer : QSqlDatabase());
            if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                return 1;
            std::cout << "writing" << std::endl;
            QThread::msleep(actions.value(write + 1).toULong());
            query.exec(QStringLiteral("COMMIT"));
            std::cout << "written" << std::endl;
        }
        if (actions.contains(QLatin1String("hold"))) {
            std::string line;
            std::getline(std::cin, line);
        }
        db.Close();
    } catch (const JetError &error) {
        std::cout << "error " << error.number() << std::endl;
    }
    return 0;
}
