#pragma once

#include <QDialog>

#include "mail/mapi/mailprompts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The mail system's logon dialog: which profile to sign on with, the name to appear under,
// and a password where the profile's mail system needs one.
class LogonDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LogonDialog(QWidget *parent = nullptr);

    void setProfiles(const QList<MailProfile> &profiles, const QString &current);
    void setPasswordNeeded(bool needed);
    // Offers to keep the password in the desktop's secret store.
    void setRememberOffered(bool offered);
    void setProblem(const QString &problem);
    LogonChoice choice() const;

    QComboBox *profileBox() const { return m_profile; }
    QLineEdit *displayNameBox() const { return m_displayName; }
    QLineEdit *passwordBox() const { return m_password; }
    QCheckBox *rememberBox() const { return m_remember; }

private:
    void showProfile(int index);

    QList<MailProfile> m_profiles;
    QComboBox *m_profile;
    QLineEdit *m_displayName;
    QLineEdit *m_password;
    QLabel *m_passwordLabel;
    QCheckBox *m_remember;
    QLabel *m_problem;
};
