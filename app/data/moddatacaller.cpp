// Caller search: the caller file kept open for this program alone, the type-ahead in the caller
// box and the saving of a caller when a slip is sent.
#include "data/jet/dbengine.h"
#include "data/jet/generalorder.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "platform/messagebox.h"
#include "settings/settings.h"

namespace {

const QString Name = QStringLiteral("Name");
const QString Company = QStringLiteral("Company");
const QString Phone = QStringLiteral("Phone");
const QString CRLF = QStringLiteral("\r\n");

struct CallerData {
    Database CallerDb;
    Recordset CallerTable;
    bool CallerDbOpen = false;
    bool CallerFilled = false;
};

// Made on first use and kept to the end: the file is not closed when the program ends.
CallerData &Caller()
{
    static auto *data = new CallerData;
    return *data;
}

void SwitchCallerSearchOff()
{
    try {
        Settings::shared().SetCallerEnabled(false);
    } catch (const SettingsError &) {
        // The store refuses the write: the switch stays as stored, the file stays closed.
    }
}

void ReleaseCallerFile()
{
    CallerData &data = Caller();
    try {
        data.CallerTable.Close();
        data.CallerDb.Close();
    } catch (const JetError &) {
    }
    data.CallerTable = Recordset();
    data.CallerDb = Database();
    data.CallerDbOpen = false;
}

CallerSearch EmptyFilledBoxes(CallerTexts &slip)
{
    if (!Caller().CallerFilled)
        return CallerSearch::Unchanged;
    slip.company.clear();
    slip.phone.clear();
    Caller().CallerFilled = false;
    return CallerSearch::Emptied;
}

// Makes the first caller in index order whose name begins with the typed text the current one,
// case ignored but not accents; false when none does. The index puts a name with an accent after
// the plain names of the same letters ("Asa Adams" before "Åsa Berg"), so the search moves on
// from the seek over the names that share the typed text's letters.
bool SeekCompletion(Recordset &table, const QString &typed)
{
    table.Seek(QStringLiteral(">="), typed);
    if (table.NoMatch())
        return false;
    const QString upperTyped = typed.toUpper();
    for (;;) {
        const QString name = table.Value(Name).toString();
        if (name.toUpper().startsWith(upperTyped))
            return true;
        if (!BeginsWithBaseLetters(name, typed))
            return false;
        table.MoveNext();
        if (table.Eof())
            return false;
    }
}

// Begins an add or an edit, as often as the user chooses Retry after an engine error.
bool BeginCallerChange(void (Recordset::*begin)())
{
    for (;;) {
        try {
            (Caller().CallerTable.*begin)();
            return true;
        } catch (const JetError &error) {
            if (MsgBox(error.description(), MsgBoxStyle::RetryCancel | MsgBoxStyle::Exclamation,
                       QStringLiteral("Database Error"))
                != MsgBoxAnswer::Retry)
                return false;
        }
    }
}

// Writes the record begun; a refused write is told with the failed step's text. The next seek
// drops what was not written.
void UpdateCaller(const QString &failedStep)
{
    try {
        Caller().CallerTable.Update();
    } catch (const JetError &error) {
        MsgBox(failedStep + CRLF + error.description(), MsgBoxStyle::OkOnly, AppTitle());
    }
}

} // namespace

void OpenCallerDatabase()
{
    // The file is held for this program alone: handles held before go first, or this open
    // would find the file in use by the program itself.
    ReleaseCallerFile();
    try {
        const QString path = CallerFile();
        if (path.isEmpty()) {
            SwitchCallerSearchOff();
            return;
        }
        if (DatabaseMissing(path)) {
            const int answer = MsgBox(QStringLiteral("The Caller Database Could Not Be Found.  Should A New Database Be Created?"),
                                      MsgBoxStyle::YesNo | MsgBoxStyle::Question, QStringLiteral("Data Access Error"));
            if (answer != MsgBoxAnswer::Yes || !CreateCallerDatabase()) {
                SwitchCallerSearchOff();
                return;
            }
        }
        CallerData &data = Caller();
        data.CallerDb = DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive);
        data.CallerTable = data.CallerDb.OpenRecordset(QStringLiteral("Caller"));
        data.CallerTable.SetIndex(QStringLiteral("PrimaryKey"));
        data.CallerDbOpen = true;
    } catch (const AppError &error) {
        ReleaseCallerFile();
        MsgBox(QStringLiteral("Err Opening Caller Database.") + CRLF + error.description(), MsgBoxStyle::OkOnly, AppTitle());
        SwitchCallerSearchOff();
    }
}

void CloseCallerDatabase()
{
    if (Caller().CallerDbOpen)
        ReleaseCallerFile();
}

bool CallerDbOpen()
{
    return Caller().CallerDbOpen;
}

bool CallerFilled()
{
    return Caller().CallerFilled;
}

CallerSearch SearchCaller(CallerTexts &slip)
{
    CallerData &data = Caller();
    CallerSearch result = CallerSearch::Unchanged;
    try {
        if (SeekCompletion(data.CallerTable, slip.caller)) {
            CallerTexts found{data.CallerTable.Value(Name).toString(),
                              data.CallerTable.Value(Company).toString(),
                              data.CallerTable.Value(Phone).toString()};
            data.CallerFilled = true;
            // The stored capitalization replaces the typed one.
            slip = std::move(found);
            result = CallerSearch::Filled;
        } else {
            result = EmptyFilledBoxes(slip);
        }
    } catch (const JetError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly, AppTitle());
    }
    DBEngine::Idle(dbFreeLocks);
    return result;
}

bool BeginCallerAdd()
{
    return BeginCallerChange(&Recordset::AddNew);
}

bool BeginCallerEdit()
{
    return BeginCallerChange(&Recordset::Edit);
}

void SaveCaller(const CallerTexts &slip)
{
    Recordset &table = Caller().CallerTable;
    try {
        // Each value as much of it as its field holds: a longer one would stop the save, and
        // the slip's own copy keeps it whole.
        const QString typed = slip.caller.trimmed();
        if (typed.isEmpty())
            return;
        auto fitted = [&table](const QString &text, const QString &field) {
            return FieldText(text, table.FieldSize(field));
        };
        const QString name = fitted(typed, Name).trimmed();
        const QString company = fitted(slip.company, Company);
        const QString phone = fitted(slip.phone, Phone);
        table.Seek(QStringLiteral("="), name);
        if (table.NoMatch()) {
            if (BeginCallerAdd()) {
                table.SetValue(Name, name);
                table.SetValue(Company, company);
                table.SetValue(Phone, phone);
                UpdateCaller(QStringLiteral("Error Adding Caller to Database."));
            }
        } else if (BeginCallerEdit()) {
            // The stored name keeps its capitalization.
            table.SetValue(Company, company);
            table.SetValue(Phone, phone);
            UpdateCaller(QStringLiteral("Error Saving Changes to Caller."));
        }
    } catch (const JetError &error) {
        MsgBox(error.description(), MsgBoxStyle::OkOnly | MsgBoxStyle::Exclamation, QStringLiteral("SaveCaller Error"));
    }
    DBEngine::Idle(dbFreeLocks);
}
