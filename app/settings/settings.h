#pragma once

#include <QString>

#include "settings/settingsstore.h"

// Text forms of the store's value kinds. Both conversions throw SettingsError.
bool ToBoolean(const QString &text);     // "True"/"False" in any case, or a number (non-zero is true)
int ToInteger16(const QString &text);    // a number rounded half to even, -32768 to 32767
QString FromBoolean(bool value);          // "True" or "False"

// Every option the program keeps between runs. Each property goes to the store on every read
// and write, except the action preferences, which the object caches for the run.
class Settings
{
public:
    Settings();  // over the user's store

    // The program's one shared object, made on first use.
    static Settings &shared();

    QString BaudRate() const;
    void SetBaudRate(const QString &value);
    QString ComPort() const;
    void SetComPort(const QString &value);
    QString DialPrefix() const;
    void SetDialPrefix(const QString &value);
    QString DialString() const;
    void SetDialString(const QString &value);
    QString HangupString() const;
    void SetHangupString(const QString &value);
    bool NewSession() const;
    void SetNewSession(bool value);
    bool ForceDelivery() const;
    void SetForceDelivery(bool value);
    bool StatusBar() const;
    void SetStatusBar(bool value);
    // Launch-on-open: the second digit of the mail client's entry, not kept in the store.
    bool Launch() const;
    void SetLaunch(bool value);
    QString ActionPreferences();
    void SetActionPreferences(const QString &value);
    bool ReturnReceipt() const;
    void SetReturnReceipt(bool value);
    bool AddrBookClear() const;
    void SetAddrBookClear(bool value);
    bool Chimes() const;
    void SetChimes(bool value);
    bool ConfirmDeletes() const;
    void SetConfirmDeletes(bool value);
    bool CallerEnabled() const;
    void SetCallerEnabled(bool value);
    QString ExePath() const;
    void SetExePath(const QString &value);
    int FetchInterval() const;
    void SetFetchInterval(int value);
    QString MessageLog() const;
    void SetMessageLog(const QString &value);
    bool MessageLogEnabled() const;
    void SetMessageLogEnabled(bool value);
    QString CallerMDB() const;
    void SetCallerMDB(const QString &value);
    bool Popup() const;
    void SetPopup(bool value);
    QString RecipsFile() const;
    void SetRecipsFile(const QString &value);
    QString SoundFile() const;
    void SetSoundFile(const QString &value);
    bool UseDialPrefix() const;
    void SetUseDialPrefix(bool value);
    bool UseInternational() const;
    void SetUseInternational(bool value);

    // Alerts besides the sound and the pop-up, each on unless switched off: a desktop
    // notification, the icon in the system tray, and watching the inbox so that a delivery is
    // fetched at once.
    bool DesktopNotify() const;
    void SetDesktopNotify(bool value);
    bool TrayIcon() const;
    void SetTrayIcon(bool value);
    bool WatchInbox() const;
    void SetWatchInbox(bool value);
    // Escalation of calls not returned, off by default: a sent call still open after
    // EscalateMinutes is overdue, and an unread message alerts again as often.
    bool Escalate() const;
    void SetEscalate(bool value);
    int EscalateMinutes() const;
    void SetEscalateMinutes(int value);
    // Start at login: the desktop's autostart entry for this program, not kept in the store.
    bool StartAtLogin() const;
    void SetStartAtLogin(bool value);

private:
    QString readText(const char *section, const char *key, const QString &defaultValue) const;
    bool readBoolean(const char *section, const char *key, bool defaultValue) const;
    void writeText(const char *section, const char *key, const QString &value);
    void writeBoolean(const char *section, const char *key, bool value);

    SettingsStore m_store;
    QString m_actionPreferences;  // cached for the run; empty until first read or assignment
};

// A switch of the shared settings, as in SwitchedOn(&Settings::Chimes); one whose stored value
// does not read as a Boolean counts as off.
bool SwitchedOn(bool (Settings::*read)() const);

// Fills the note text's labels and gives it the settings' default actions and polling interval
// (ApplyFieldLabels). A settings error reaches the caller.
void ApplyNoteTextSettings();
