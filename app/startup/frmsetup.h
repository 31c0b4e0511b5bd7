#pragma once

#include <QList>
#include <QWizard>

#include <optional>

#include "mail/mapi/mailbackend.h"
#include "mail/mapi/profiles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The first start's setup: how this user joins the office's mail (a shared post office
// folder, a mail server, or a post office of their own), and whether Ringwell starts at
// login. Finish signs on once to see that it works, adds the office's people to a shared post
// office's address book, and writes the default mail profile; nothing is written before, so a
// cancelled setup leaves the next start to ask again.
class frmSetup : public QWizard
{
    Q_OBJECT
public:
    enum PageId { ChoicePage, PostOfficePage, PeoplePage, ServerPage, FinishPage };

    explicit frmSetup(QWidget *parent = nullptr);

    // The profile the answers make, as Finish writes it.
    NewProfile Profile() const;
    // The password the mail server profile signs on with; empty for a post office.
    QString Password() const;

    QRadioButton *optShared = nullptr;
    QRadioButton *optServer = nullptr;
    QRadioButton *optPrivate = nullptr;

    QLabel *lblFolder = nullptr;
    QLineEdit *txtFolder = nullptr;
    QPushButton *cmdBrowseFolder = nullptr;
    QLabel *lblPrivateFolder = nullptr;
    QLineEdit *txtMailbox = nullptr;
    QLineEdit *txtDisplayName = nullptr;
    QLabel *lblPostOfficeProblem = nullptr;

    QTreeWidget *lvPeople = nullptr;
    QLineEdit *txtPersonMailbox = nullptr;
    QLineEdit *txtPersonName = nullptr;
    QPushButton *cmdAddPerson = nullptr;
    QPushButton *cmdRemovePerson = nullptr;
    QLabel *lblPeopleProblem = nullptr;

    QLineEdit *txtAddress = nullptr;
    QLineEdit *txtServerName = nullptr;
    QLineEdit *txtImapHost = nullptr;
    QLineEdit *txtImapPort = nullptr;
    QComboBox *cboImapSecurity = nullptr;
    QLineEdit *txtSmtpHost = nullptr;
    QLineEdit *txtSmtpPort = nullptr;
    QComboBox *cboSmtpSecurity = nullptr;
    QLineEdit *txtUser = nullptr;
    QLineEdit *txtPassword = nullptr;
    QCheckBox *chkKeepPassword = nullptr;
    QLineEdit *txtCaFile = nullptr;
    QPushButton *cmdBrowseCaFile = nullptr;
    QLabel *lblServerProblem = nullptr;

    QLabel *lblSummary = nullptr;
    QCheckBox *chkStartAtLogin = nullptr;
    QLabel *lblFinishProblem = nullptr;

private:
    QWizardPage *buildChoicePage();
    QWizardPage *buildPostOfficePage();
    QWizardPage *buildPeoplePage();
    QWizardPage *buildServerPage();
    QWizardPage *buildFinishPage();

    QString PostOfficeFolder() const;
    void ShowPostOffice();
    void ShowPeople();
    void AddPerson();
    void RemovePerson();
    void ShowSummary();
    bool CheckPostOffice();
    bool CheckServer();
    bool Complete();

    // The colleagues Finish adds to the address book.
    QList<AddressEntry> m_newPeople;
};

// Shows the setup when no mail profile exists yet. The password the new profile signs on with
// once it has been written (empty for a post office); nothing when the user cancelled.
std::optional<QString> RunFirstStartSetup(QWidget *parent);
