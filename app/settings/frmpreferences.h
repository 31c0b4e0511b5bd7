#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;

// The preferences: how new phone messages are announced, which action boxes a new message
// starts with, how the program logs on. Reads its controls when it opens and writes them back
// only on OK.
class frmPreferences : public QDialog
{
    Q_OBJECT
public:
    explicit frmPreferences(QWidget *mainWindow);

    // The two buttons of Toolbar1.
    void BrowseSoundFile();
    void PlaySoundFile();

    // Controls, under their designed names; pages 0 to 2 are the tabs' pages.
    QTabWidget *tabPreferences = nullptr;
    std::array<QWidget *, 3> picTabFrames{};

    QLabel *lblMinutes = nullptr;
    QLineEdit *tbMinutes = nullptr;
    QLabel *lblMinutesUnit = nullptr;
    QCheckBox *chChimes = nullptr;
    QLabel *lblSoundFile = nullptr;
    QLineEdit *txtSoundFile = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QCheckBox *chPopUp = nullptr;
    QCheckBox *chkConfirmDeletes = nullptr;
    QCheckBox *chkLaunch = nullptr;
    QCheckBox *chkStartAtLogin = nullptr;
    QLabel *lblStartAtLogin = nullptr;

    QLabel *lblComposing = nullptr;
    std::array<QCheckBox *, 6> chMsg{};
    QCheckBox *chkReturnReceipt = nullptr;
    QLabel *lblReceiptNote = nullptr;

    QCheckBox *chkNewSession = nullptr;
    QLabel *lblNewSession = nullptr;
    QCheckBox *chkForceDelivery = nullptr;
    QLabel *lblForceDelivery = nullptr;
    QCheckBox *chkDesktopNotify = nullptr;
    QLabel *lblDesktopNotify = nullptr;
    QCheckBox *chkTrayIcon = nullptr;
    QLabel *lblTrayIcon = nullptr;
    QCheckBox *chkWatchInbox = nullptr;
    QLabel *lblWatchInbox = nullptr;

    QCheckBox *chkEscalate = nullptr;
    QLabel *lblEscalateMinutes = nullptr;
    QLineEdit *txtEscalateMinutes = nullptr;
    QLabel *lblEscalateUnit = nullptr;
    QLabel *lblEscalate = nullptr;

    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
    QFileDialog *CommonDialog1 = nullptr;

private:
    void buildMessagesPage(QWidget *page);
    void buildComposingPage(QWidget *page);
    void buildLogonPage(QWidget *page);
    // The escalation of calls not returned, on the page of the messages this user sends.
    void buildEscalation(QWidget *page);
    void buildButtons();

    void LoadSettings();
    bool SaveSettings();
    void ToolbarClick(const QString &key);
    void OkClick();
    void HelpClick();
};
