#pragma once

#include <QString>

#include "platform/apperror.h"

// An error of the database engine: the engine's number and its description in plain words.
class JetError : public AppError
{
public:
    JetError(int number, const QString &description);
    // With the engine's own words for an error that names no file, table or field.
    explicit JetError(int number);
};

// The engine's error numbers that the layer raises.
namespace JetErrorNumber {
constexpr int Reserved = 3000;
constexpr int InvalidArgument = 3001;
constexpr int UpdateWithoutAddNew = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateValue = 3022;
constexpr int FileNotFound = 3024;
constexpr int DiskFull = 3026;
constexpr int ReadOnly = 3027;
constexpr int DiskOrNetwork = 3043;
constexpr int InvalidPath = 3044;
constexpr int FileInUse = 3045;
constexpr int CorruptFile = 3049;
constexpr int CannotOpen = 3051;
constexpr int TableExists = 3010;
constexpr int TableNotFound = 3078;
constexpr int FieldTooSmall = 3163;
constexpr int FieldNotUpdatable = 3164;
constexpr int DatabaseExists = 3204;
constexpr int CurrentlyLocked = 3218;
constexpr int InvalidFieldType = 3259;
constexpr int ItemNotFound = 3265;
constexpr int IndexExists = 3284;
constexpr int ZeroLength = 3315;
constexpr int UnrecognizedFormat = 3343;
constexpr int ObjectInvalid = 3420;
constexpr int ConversionError = 3421;
constexpr int EngineNotInitialized = 3447;
constexpr int CriteriaMismatch = 3464;
constexpr int QuerySyntax = 3075;
constexpr int NotAnIndex = 3800;
constexpr int NoCurrentIndex = 3019;
constexpr int RecordDeleted = 3167;
constexpr int InvalidBookmark = 3159;
}
