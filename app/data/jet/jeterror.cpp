/*
 * Builds engine errors, either with a description from the caller or with a standard text looked
 * up by number. The constructor that takes only a number delegates to the other, which gives
 * AppError the source "Database Engine", so both kinds reach a handler in the same form.
 */
#include "data/jet/jeterror.h"

namespace {

QString EngineText(int number)
{
    using namespace JetErrorNumber;
    // Errors whose description names a table or file are left out: TableExists, for one, is thrown
    // with the table's name in its text.
    switch (number) {
    case InvalidArgument:
        return QStringLiteral("Invalid argument.");
    case NoCurrentIndex:
        return QStringLiteral("Operation invalid without a current index.");
    case UpdateWithoutAddNew:
        return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case NoCurrentRecord:
        return QStringLiteral("No current record.");
    case InvalidBookmark:
        return QStringLiteral("Not a valid bookmark.");
    case FieldNotUpdatable:
        return QStringLiteral("Field can't be updated.");
    case RecordDeleted:
        return QStringLiteral("Record is deleted.");
    case DatabaseExists:
        return QStringLiteral("Database already exists.");
    case InvalidFieldType:
        return QStringLiteral("Invalid field data type.");
    case ItemNotFound:
        return QStringLiteral("Item not found in this collection.");
    case IndexExists:
        return QStringLiteral("Index already exists.");
    case ObjectInvalid:
        return QStringLiteral("Object invalid or no longer set.");
    case ConversionError:
        return QStringLiteral("Data type conversion error.");
    case FieldTooSmall:
        return QStringLiteral("The field is too small to accept the amount of data you attempted to add. Try inserting or pasting less data.");
    case CriteriaMismatch:
        return QStringLiteral("Data type mismatch in criteria expression.");
    // A number without a case still gets a text: DiskFull alone gives "Reserved error (3026);
    // there is no message for this error."
    default:
        return QStringLiteral("Reserved error (%1); there is no message for this error.").arg(number);
    }
}

} // namespace

JetError::JetError(int number, const QString &description)
    : AppError(number, description, QStringLiteral("Database Engine"))
{
}

JetError::JetError(int number)
    : JetError(number, EngineText(number))
{
}
