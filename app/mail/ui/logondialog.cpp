/*
 * Collects a profile, a display name and, when asked for, a password, and packs them into a
 * LogonChoice. Picking a profile runs showProfile, which fills the name box from that profile. The
 * password row and the remember box start hidden; the caller turns them on before running the
 * dialog, and choice ignores whichever is still hidden.
 */
#include "mail/ui/logondialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/designedform.h"

LogonDialog::LogonDialog(QWidget *parent)
    : QDialog(parent)
    , m_profile(new QComboBox(this))
    , m_displayName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_passwordLabel(new QLabel(tr("&Password:"), this))
    , m_remember(new QCheckBox(tr("&Keep the password in the desktop's secret store"), this))
    , m_problem(new QLabel(this))
{
    setWindowTitle(tr("Sign On to Mail"));
    m_password->setEchoMode(QLineEdit::Password);
    m_problem->setWordWrap(true);
    m_problem->hide();

    auto *form = new QFormLayout;
    auto *profileLabel = new QLabel(tr("P&rofile:"), this);
    profileLabel->setBuddy(m_profile);
    auto *nameLabel = new QLabel(tr("&Name:"), this);
    nameLabel->setBuddy(m_displayName);
    m_passwordLabel->setBuddy(m_password);
    form->addRow(profileLabel, m_profile);
    form->addRow(nameLabel, m_displayName);
    form->addRow(m_passwordLabel, m_password);
    form->addRow(QString(), m_remember);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_profile, &QComboBox::currentIndexChanged, this, &LogonDialog::showProfile);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_problem);
    layout->addLayout(form);
    layout->addWidget(buttons);
    KeepTitleWhole(layout);
    setPasswordNeeded(false);
    setRememberOffered(false);
}

void LogonDialog::setProfiles(const QList<MailProfile> &profiles, const QString &current)
{
    // Set before the box is touched: clearing and filling it emits currentIndexChanged, and
    // showProfile then reads m_profiles.
    m_profiles = profiles;
    m_profile->clear();
    // The first profile stays selected when no name matches current.
    int selected = 0;
    for (int i = 0; i < profiles.size(); ++i) {
        m_profile->addItem(profiles[i].name);
        if (profiles[i].name.compare(current, Qt::CaseInsensitive) == 0)
            selected = i;
    }
    m_profile->setCurrentIndex(selected);
    showProfile(selected);
}

void LogonDialog::showProfile(int index)
{
    // An emptied box reports index -1, and setProfiles passes 0 even for an empty list; both end
    // here.
    if (index < 0 || index >= m_profiles.size())
        return;
    // This replaces anything typed in the name box, so a name edited before switching profile is
    // lost.
    m_displayName->setText(m_profiles[index].value(QStringLiteral("DisplayName"), AccountDisplayName()));
}

void LogonDialog::setPasswordNeeded(bool needed)
{
    m_password->setVisible(needed);
    m_passwordLabel->setVisible(needed);
    if (needed)
        m_password->setFocus();
}

void LogonDialog::setRememberOffered(bool offered)
{
    m_remember->setVisible(offered);
    // A tick left on a hidden box would reappear the next time the choice is offered.
    if (!offered)
        m_remember->setChecked(false);
}

void LogonDialog::setProblem(const QString &problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

LogonChoice LogonDialog::choice() const
{
    // isHidden() tells whether the box itself was hidden. isVisible() would not do: once exec()
    // returns the dialog is closed, so it would be false for every box and the password would be
    // dropped.
    return LogonChoice{m_profile->currentText(), !m_password->isHidden() ? m_password->text() : QString(),
                       m_displayName->text().trimmed(), !m_remember->isHidden() && m_remember->isChecked()};
}
