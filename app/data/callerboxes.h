#pragma once

class QLineEdit;

// The caller search (moddata.h) on the slip's boxes themselves.

// The slip's caller, company and phone boxes.
struct CallerBoxes {
    QLineEdit *caller = nullptr;
    QLineEdit *company = nullptr;
    QLineEdit *phone = nullptr;
};
// Completes the caller box from the file, selecting the completed part, and fills company and
// phone from the caller found; true when it filled them.
bool SearchCaller(const CallerBoxes &slip);
// Adds the caller on the slip, or updates a known caller's company and phone.
void SaveCaller(const CallerBoxes &slip);
