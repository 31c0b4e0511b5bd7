#pragma once

#include <QDialog>

#include "data/logsearch.h"

class QLineEdit;
class QPushButton;

// Asks what to find in the message log: a caller, a company, a phone number, words of the note
// and a range of dates, each optional. Find accepts only a search that can be run; the boxes
// keep what was typed otherwise.
class frmFind : public QDialog
{
    Q_OBJECT
public:
    explicit frmFind(QWidget *parent = nullptr);

    // What the boxes ask for; valid once the dialog was accepted.
    LogSearch Search() const { return m_search; }

    QLineEdit *txtCaller = nullptr;
    QLineEdit *txtCompany = nullptr;
    QLineEdit *txtPhone = nullptr;
    QLineEdit *txtNote = nullptr;
    QLineEdit *txtFrom = nullptr;
    QLineEdit *txtTo = nullptr;
    QPushButton *cmdFind = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void FindClick();
    // The date a box holds, none when it is empty; false, after telling the user, when it holds
    // no date.
    bool ReadDate(QLineEdit *box, QDate &date);

    LogSearch m_search;
};
