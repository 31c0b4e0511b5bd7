/*
 * Builds the caller database that the benchmarks search. The path goes into the settings first,
 * because CreateCallerDatabase takes none of its own; one exclusive connection then fills the
 * Caller table inside a single transaction. The setting still points at the new file after the
 * return.
 */
#include "benchcallers.h"

#include <QRandomGenerator>

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "settings/settings.h"

namespace {

const char *const FirstNames[] = {"John", "Mary", "Ann", "Peter", "Karen", "Åsa", "José", "Li", "Olga", "Zoë",
                                  "Ahmed", "Ingrid", "Luis", "Chen", "Fatima", "Noah", "Emma", "Jörg", "Priya", "Tom"};
const char *const LastNames[] = {"Smith", "Jones", "Lee", "Öberg", "García", "Müller", "Brown", "Nakamura", "Olsen",
                                 "Dubois", "Kowalski", "Rossi", "Novak", "Silva", "Khan", "Walsh", "Berg", "Costa"};

// The number keeps names distinct when the random picks repeat: i = 7 may give "Lee Ann 7".
QString CallerName(int i)
{
    auto *random = QRandomGenerator::global();
    // The two bounds are the lengths of LastNames and FirstNames, so they change together with the
    // arrays.
    return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(LastNames[random->bounded(18)]),
                                         QString::fromUtf8(FirstNames[random->bounded(20)]))
        .arg(i);
}

} // namespace

QStringList FillCallerFile(const QString &path, int callers)
{
    Settings::shared().SetCallerMDB(path);
    if (!CreateCallerDatabase())
        return {};
    Database db = DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive);
    Recordset table = db.OpenRecordset(QStringLiteral("Caller"));
    QStringList names;
    // One transaction for all rows spares a commit for each of them.
    db.BeginTrans();
    for (int i = 0; i < callers; ++i) {
        const QString name = CallerName(i);
        table.AddNew();
        table.SetValue(QStringLiteral("Name"), name);
        table.SetValue(QStringLiteral("Company"), QStringLiteral("Company %1").arg(i));
        // Padded to six digits: i = 42 gives 555-000042.
        table.SetValue(QStringLiteral("Phone"), QStringLiteral("555-%1").arg(i, 6, 10, QLatin1Char('0')));
        table.Update();
        names << name;
    }
    db.CommitTrans();
    db.Close();
    return names;
}
