#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// Caller search and message logging, each switched on or off with the file it uses. Filled from
// the settings when it opens; OK writes them back step by step, creating a missing file on
// request and opening again what changed.
class frmDataOptions : public QDialog
{
    Q_OBJECT
public:
    // rebindLogView shows a new log file in the main window's open log tab.
    frmDataOptions(QWidget *mainWindow, std::function<void()> rebindLogView);

    // Applies the logging page; accepted tells whether it could be.
    void CheckLog(bool &accepted);

    // The two Browse buttons.
    void BrowseCallerFile();
    void BrowseLogFile();

    // Controls, under their designed names; picTabFrames are the pages of the two tabs.
    QTabWidget *TabStrip1 = nullptr;
    std::array<QWidget *, 2> picTabFrames{};
    QLabel *lblPrompt = nullptr;
    QCheckBox *chDataEnabled = nullptr;
    QLabel *lblDirectory = nullptr;
    QLineEdit *txtDirectory = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *cmdBrowse = nullptr;
    std::array<QLabel *, 1> Label1{};
    QCheckBox *chkMessageLogEnabled = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtLogFile = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *cmdBrowseLog = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QFileDialog *CommonDialog1 = nullptr;

private:
    void buildCallerPage(QWidget *page);
    void buildLoggingPage(QWidget *page);
    void FormLoad(QWidget *mainWindow);
    void TabStripClick(int index);
    void Browse(QLineEdit *pathBox, const QString &title, const QString &filter);
    void OkClick();
    void SwitchCallerSearchOff();
    // Puts the default file of that name into an empty path box of a feature switched on.
    void OfferDefaultFile(bool on, QLineEdit *pathBox, const QString &name);

    std::function<void()> m_rebindLogView;
};
