#pragma once

#include <QString>

#include <bitset>

// The fields of one phone message as the slip holds them.
struct PhoneMessage {
    QString date;
    QString time;
    QString to;       // several names separated by ";"
    QString caller;
    QString company;
    QString phone;
    QString note;     // the only field that may hold line breaks (CR LF)
    std::bitset<10> actions;  // ticked action boxes 0 to 9
    bool receiptRequested = false;
    QString receiptStatus = QStringLiteral("0");  // "0" none yet, "1" received, "2" ignore
    QString logId;    // the sender's log record, "0" when not logged
    QString takenBy;  // the mail sender's display name; not part of the note text

    bool operator==(const PhoneMessage &) const = default;
};

// Action box indices.
namespace Action {
constexpr int Telephoned = 0;
constexpr int ReturnedCall = 1;
constexpr int PleaseCall = 2;
constexpr int WillCallBack = 3;
constexpr int StoppedBy = 4;
constexpr int Urgent = 5;
constexpr int FollowUpReturnedCall = 6;
constexpr int LeftMessage = 7;
constexpr int TryAgain = 8;
constexpr int Forwarded = 9;
constexpr int Count = 10;
}
