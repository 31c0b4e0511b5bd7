#pragma once

#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

#include "data/jet/dbengine.h"
#include "data/callerboxes.h"
#include "data/moddata.h"
#include "datafiles.h"
#include "settings/settings.h"

// One caller as stored.
struct StoredCaller {
    QString name, company, phone;
    bool operator==(const StoredCaller &) const = default;
};

inline void PrintTo(const StoredCaller &caller, std::ostream *os)
{
    *os << "{" << caller.name.toStdString() << ", " << caller.company.toStdString() << ", "
        << caller.phone.toStdString() << "}";
}

// Makes a caller file at the path holding the callers; false when it could not be made.
inline bool MakeCallerFile(const QString &path, const std::vector<StoredCaller> &callers)
{
    Settings::shared().SetCallerMDB(path);
    if (!CreateCallerDatabase())
        return false;
    Database db = DBEngine::Workspaces(0).OpenDatabase(path);
    Recordset table = db.OpenRecordset(QStringLiteral("Caller"));
    for (const StoredCaller &caller : callers) {
        table.AddNew();
        table.SetValue(QStringLiteral("Name"), caller.name);
        table.SetValue(QStringLiteral("Company"), caller.company);
        table.SetValue(QStringLiteral("Phone"), caller.phone);
        table.Update();
    }
    db.Close();
    return true;
}

// Every caller of the file in index order, read by another connection; the file must not be
// held exclusively.
inline std::vector<StoredCaller> CallersIn(const QString &path)
{
    std::vector<StoredCaller> callers;
    for (const QString &line : Sqlite3(path, QStringLiteral("SELECT Name, Company, Phone FROM Caller ORDER BY rowid"))) {
        const QStringList fields = line.split(QLatin1Char('|'));
        callers.push_back({fields.value(0), fields.value(1), fields.value(2)});
    }
    return callers;
}

// The callers the fixtures start with.
inline std::vector<StoredCaller> Office()
{
    return {
        {QStringLiteral("John Smith"), QStringLiteral("Acme"), QStringLiteral("555-1234")},
        {QStringLiteral("Jones"), QStringLiteral("Jones & Co"), QStringLiteral("555-9876")},
        {QStringLiteral("Karen Lee"), QString(), QString()},
        {QString::fromUtf8("Åsa Berg"), QString::fromUtf8("Fjällvägen AB"), QStringLiteral("+46 8 123 45")},
        {QString::fromUtf8("Øystein"), QStringLiteral("Nord"), QStringLiteral("+47 22 33")},
    };
}

// The slip's three boxes, as the composer hands them over.
struct Slip {
    QLineEdit caller, company, phone;
    CallerBoxes boxes() { return {&caller, &company, &phone}; }
    // Types the text as the composer hands it over, and runs the type-ahead; true when it filled.
    bool type(const QString &text)
    {
        caller.setText(text);
        return SearchCaller(boxes());
    }
};

// The caller file of the office, named by the settings and switched on, not yet opened.
class CallerFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("rgwell.mdb"));
        ASSERT_TRUE(MakeCallerFile(path, Office()));
        Settings::shared().SetCallerEnabled(true);
    }

    DataFolder folder;
    QString path;
};
