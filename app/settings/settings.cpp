/*
 * Turns stored text into typed options and back. A getter looks up its section and key in the
 * settings store, converts the text where the option is a switch or a number, and falls back to a
 * built-in default when the entry is absent; a setter converts the other way and writes at once.
 * Stored text that does not convert, and a store write that fails, surface as SettingsError, so a
 * caller that cannot handle one goes through SwitchedOn. A few options bypass the store:
 * launch-on-open is a digit inside the mail client's profile entry, start at login is the
 * autostart entry, and ExePath follows ProgramDir.
 */
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

#include "phonemsg/notetext.h"
#include "platform/profilefile.h"
#include "platform/messagebox.h"
#include "settings/autostart.h"
#include "settings/programdir.h"
#include "settings/registration.h"

namespace {

// Every property's section and key, so that a reader finds the stored layout in one place.
namespace Key {
// Where one property sits in the store. The strings are the stored layout itself: change one and
// values already saved under the old name are no longer found, so the property silently returns to
// its default.
struct Address {
    const char *section;
    const char *key;
};
constexpr Address BaudRate{"BaudRate", "Dialer"};
constexpr Address ComPort{"ComPort", "Dialer"};
constexpr Address DialPrefix{"DialPrefix", "Dialer"};
constexpr Address DialString{"DialString", "Dialer"};
constexpr Address HangupString{"HangupString", "Dialer"};
constexpr Address NewSession{"Preferences", "NewSession"};
constexpr Address ForceDelivery{"Preferences", "ForceDelivery"};
constexpr Address StatusBar{"Preferences", "StatusBar"};
constexpr Address ActionWritten{"Preferences", "Action"};
constexpr Address ActionRead{"Preferences", "ActionSettings"};
constexpr Address ReturnReceipt{"Preferences", "ReturnReceipt"};
constexpr Address AddrBookClear{"Preferences", "AddressBook"};
constexpr Address Chimes{"Preferences", "Chimes"};
constexpr Address ConfirmDeletes{"Preferences", "ConfirmDeletes"};
constexpr Address CallerEnabled{"Data", "CallerEnabled"};
constexpr Address FetchInterval{"Preferences", "FetchInterval"};
constexpr Address MessageLog{"MessageLog", "DataFile"};
constexpr Address MessageLogEnabled{"MessageLog", "MsgLogEnabled"};
constexpr Address CallerMDB{"Data", "CallerFile"};
constexpr Address Popup{"Preferences", "Popup"};
constexpr Address RecipsFile{"Preferences", "RecipDir"};
constexpr Address SoundFile{"Preferences", "SoundFile"};
constexpr Address UseDialPrefix{"Dialer", "UsePrefix"};
constexpr Address UseInternational{"Preferences", "International"};
constexpr Address DesktopNotify{"Preferences", "DesktopNotify"};
constexpr Address TrayIcon{"Preferences", "TrayIcon"};
constexpr Address WatchInbox{"Preferences", "WatchInbox"};
constexpr Address Escalate{"Preferences", "Escalate"};
constexpr Address EscalateMinutes{"Preferences", "EscalateMinutes"};
} // namespace Key

// Expands to two arguments, section then key, so it fits only where a call takes them side by
// side. The Key:: it adds is needed because inside a Settings method the bare name, such as
// ComPort, would find the accessor of the same name.
#define SECTION_KEY(address) Key::address.section, Key::address.key

// A number as the system reads one from text: blanks around it allowed, "." as the point.
std::optional<double> toNumber(const QString &text)
{
    bool ok = false;
    // The C locale keeps the stored form independent of the user's language: "2.5" reads the same
    // everywhere. Empty text fails here, while "nan" and "inf" parse successfully, which is why
    // both callers test for NaN themselves.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A value with a line break would split into lines of the store; anything else that fails is
// the file's fault.
[[noreturn]] void throwWriteFailure(const QString &value)
{
    throw SettingsError(ProfileFile::isValidValue(value) ? ErrorNumber::PathFileAccess
                                                         : ErrorNumber::InvalidProcedureCall);
}

} // namespace

// Tries the two words first and a number second, so "TRUE", " true " and "-1" are true and "0" is
// false. Empty text is neither and throws TypeMismatch; it does not count as false.
bool ToBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto number = toNumber(trimmed);
    if (!number || std::isnan(*number))
        throw SettingsError(ErrorNumber::TypeMismatch);
    // Compared without rounding, so "0.4" is true here although ToInteger16 makes 0 of it.
    return *number != 0.0;
}

// Text that is no number throws TypeMismatch, and a number outside 16 bits throws Overflow. Halves
// go to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
int ToInteger16(const QString &text)
{
    const auto number = toNumber(text);
    if (!number || std::isnan(*number))
        throw SettingsError(ErrorNumber::TypeMismatch);
    const double rounded = std::nearbyint(*number);  // the default mode sends a half to the even neighbour
    // The range is tested after rounding, because rounding can cross the limit: 32767.4 becomes
    // 32767 and passes, 32767.5 becomes 32768 and overflows. Infinity is caught here too, before
    // the cast to int, which would be undefined for it.
    if (rounded < -32768.0 || rounded > 32767.0)
        throw SettingsError(ErrorNumber::Overflow);
    return int(rounded);
}

QString FromBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

Settings::Settings() = default;

// The action preferences are cached per object, so code that assigns and reads them should share
// this one; a separate Settings that has already loaded its copy would not notice the change.
Settings &Settings::shared()
{
    static Settings settings;
    return settings;
}

// Takes the getter as a member pointer so that one handler serves all the Boolean options. An
// absent entry still gives the getter's own default: with nothing stored for Chimes the answer is
// true, and with "maybe" stored the conversion throws and the answer is false.
bool SwitchedOn(bool (Settings::*read)() const)
{
    try {
        return (Settings::shared().*read)();
    } catch (const SettingsError &) {
        return false;
    }
}

QString Settings::readText(const char *section, const char *key, const QString &defaultValue) const
{
    return m_store.read(QLatin1String(section), QLatin1String(key), defaultValue);
}

// The default stands in only for an absent entry. Text that is present but does not convert
// throws, so a damaged value is not mistaken for the default.
bool Settings::readBoolean(const char *section, const char *key, bool defaultValue) const
{
    const auto text = m_store.read(QLatin1String(section), QLatin1String(key));
    return text ? ToBoolean(*text) : defaultValue;
}

// Returning normally means the store accepted the value; a refused write always leaves by
// exception.
void Settings::writeText(const char *section, const char *key, const QString &value)
{
    if (!m_store.write(QLatin1String(section), QLatin1String(key), value))
        throwWriteFailure(value);
}

void Settings::writeBoolean(const char *section, const char *key, bool value)
{
    writeText(section, key, FromBoolean(value));
}

QString Settings::BaudRate() const { return readText(SECTION_KEY(BaudRate), QStringLiteral("1")); }
void Settings::SetBaudRate(const QString &value) { writeText(SECTION_KEY(BaudRate), value); }
QString Settings::ComPort() const { return readText(SECTION_KEY(ComPort), QStringLiteral("1")); }
void Settings::SetComPort(const QString &value) { writeText(SECTION_KEY(ComPort), value); }
QString Settings::DialPrefix() const { return readText(SECTION_KEY(DialPrefix), QStringLiteral("1-")); }
void Settings::SetDialPrefix(const QString &value) { writeText(SECTION_KEY(DialPrefix), value); }
QString Settings::DialString() const { return readText(SECTION_KEY(DialString), QStringLiteral("ATM0DT")); }
void Settings::SetDialString(const QString &value) { writeText(SECTION_KEY(DialString), value); }
QString Settings::HangupString() const { return readText(SECTION_KEY(HangupString), QStringLiteral("ATH")); }
void Settings::SetHangupString(const QString &value) { writeText(SECTION_KEY(HangupString), value); }

bool Settings::NewSession() const { return readBoolean(SECTION_KEY(NewSession), false); }
void Settings::SetNewSession(bool value) { writeBoolean(SECTION_KEY(NewSession), value); }
bool Settings::ForceDelivery() const { return readBoolean(SECTION_KEY(ForceDelivery), false); }
void Settings::SetForceDelivery(bool value) { writeBoolean(SECTION_KEY(ForceDelivery), value); }
bool Settings::StatusBar() const { return readBoolean(SECTION_KEY(StatusBar), true); }
void Settings::SetStatusBar(bool value) { writeBoolean(SECTION_KEY(StatusBar), value); }

// True only when the second character of the operation map is exactly "1", as in
// "1122222100000000". No entry, a map shorter than two characters or another digit all read as
// off.
bool Settings::Launch() const
{
    const QString value = ReadCustomMessage();
    if (value.isEmpty())
        return false;
    const QString map = OperationMap(value);
    return map.size() >= 2 && map[1] == QLatin1Char('1');
}

// Only the launch digit changes. The map is replaced where it stands, as field 7, so that a
// program path holding the same digits is left alone.
void Settings::SetLaunch(bool value)
{
    // An unchanged value stops here, which spares both the rewrite of the mail client's file and
    // the message below.
    if (value == Launch())
        return;
    const QString entry = ReadCustomMessage();
    // Without an entry there is no map to edit, so the request is dropped without an error;
    // creating the entry is the work of RegisterCustomMessage, which also carries a "0" in this
    // digit over to the entry it writes.
    if (entry.isEmpty())
        return;
    const QString map = OperationMap(entry);
    if (map.size() < 2)
        return;
    const qsizetype position = OperationMapPosition(entry);
    if (position < 0)
        return;
    // Switching off turns "1122222100000000" into "1022222100000000". The length stays the same,
    // so the text after the map is picked up from position + map.size() and the later fields keep
    // their places.
    const QString newMap = map.left(1) + (value ? QLatin1Char('1') : QLatin1Char('0')) + map.mid(2);
    // A change the file did not take is not reported as made.
    if (!WriteCustomMessage(entry.left(position) + newMap + entry.mid(position + map.size())))
        throw SettingsError(ErrorNumber::PathFileAccess);
    // Reached only after a successful write, so the user is not told of a change that did not
    // happen.
    MsgBox(QStringLiteral("You have changed the option to launch Ringwell when phone messages are opened "
                          "in Microsoft Exchange.  If Exchange is currently running, this change will not "
                          "take effect until it is re-started."),
           MsgBoxStyle::OkOnly, AppTitle());
}

// Kept under "Action", so that the user's choice lasts beyond the run; a store that has only
// "ActionSettings" (which the program never writes) gives that. Within a run the cache
// answers, so the value assigned last is the one read back.
QString Settings::ActionPreferences()
{
    // Empty doubles as "not loaded yet". If the value itself is empty, each call therefore goes
    // back to the store.
    if (m_actionPreferences.isEmpty()) {
        const auto chosen = m_store.read(QLatin1String(Key::ActionWritten.section), QLatin1String(Key::ActionWritten.key));
        m_actionPreferences = chosen ? *chosen : readText(SECTION_KEY(ActionRead), QStringLiteral("02"));
    }
    return m_actionPreferences;
}

void Settings::SetActionPreferences(const QString &value)
{
    // The outcome is held back until the cache is set. On a failed write the new value still
    // applies for the rest of the run, and the caller then gets the exception.
    const bool written = m_store.write(QLatin1String(Key::ActionWritten.section),
                                       QLatin1String(Key::ActionWritten.key), value);
    m_actionPreferences = value;
    if (!written)
        throwWriteFailure(value);
}

bool Settings::ReturnReceipt() const { return readBoolean(SECTION_KEY(ReturnReceipt), true); }
void Settings::SetReturnReceipt(bool value) { writeBoolean(SECTION_KEY(ReturnReceipt), value); }
bool Settings::AddrBookClear() const { return readBoolean(SECTION_KEY(AddrBookClear), true); }
void Settings::SetAddrBookClear(bool value) { writeBoolean(SECTION_KEY(AddrBookClear), value); }
bool Settings::Chimes() const { return readBoolean(SECTION_KEY(Chimes), true); }
void Settings::SetChimes(bool value) { writeBoolean(SECTION_KEY(Chimes), value); }
bool Settings::ConfirmDeletes() const { return readBoolean(SECTION_KEY(ConfirmDeletes), true); }
void Settings::SetConfirmDeletes(bool value) { writeBoolean(SECTION_KEY(ConfirmDeletes), value); }

bool Settings::CallerEnabled() const
{
    return ToBoolean(readText(SECTION_KEY(CallerEnabled), QStringLiteral("False")).trimmed());
}
void Settings::SetCallerEnabled(bool value) { writeBoolean(SECTION_KEY(CallerEnabled), value); }

// ProgramDir always ends with "/", a root directory included.
QString Settings::ExePath() const
{
    return ProgramDir();
}
// Assignment has no effect: the getter reports ProgramDir, which is changed through SetProgramDir.
void Settings::SetExePath(const QString &) {}

// Gives 10 when nothing is stored. Zero and negative numbers pass through as they are, so a caller
// that needs a positive interval must check for itself.
int Settings::FetchInterval() const
{
    const auto text = m_store.read(QLatin1String(Key::FetchInterval.section), QLatin1String(Key::FetchInterval.key));
    return text ? ToInteger16(*text) : 10;
}
void Settings::SetFetchInterval(int value)
{
    // The same limits as ToInteger16, so whatever is written can be read back. The test comes
    // before the write, leaving the stored value untouched when it throws.
    if (value < -32768 || value > 32767)
        throw SettingsError(ErrorNumber::Overflow);
    writeText(SECTION_KEY(FetchInterval), QString::number(value));
}

QString Settings::MessageLog() const { return readText(SECTION_KEY(MessageLog), QString()); }
void Settings::SetMessageLog(const QString &value) { writeText(SECTION_KEY(MessageLog), value); }
bool Settings::MessageLogEnabled() const { return readBoolean(SECTION_KEY(MessageLogEnabled), false); }
void Settings::SetMessageLogEnabled(bool value) { writeBoolean(SECTION_KEY(MessageLogEnabled), value); }
QString Settings::CallerMDB() const { return readText(SECTION_KEY(CallerMDB), QString()); }
void Settings::SetCallerMDB(const QString &value) { writeText(SECTION_KEY(CallerMDB), value); }
bool Settings::Popup() const { return readBoolean(SECTION_KEY(Popup), true); }
void Settings::SetPopup(bool value) { writeBoolean(SECTION_KEY(Popup), value); }

// An empty stored value counts as none. The default is put together at each call and so follows a
// later SetProgramDir; the names can simply be joined because ProgramDir ends with "/".
QString Settings::RecipsFile() const
{
    QString stored = readText(SECTION_KEY(RecipsFile), QString());
    if (!stored.isEmpty())
        return stored;
    return ProgramDir() + QStringLiteral("recips.lst");
}
void Settings::SetRecipsFile(const QString &value) { writeText(SECTION_KEY(RecipsFile), value); }

// Trimmed on reading as well as on writing, so a value of blanks placed in the store by other
// means also reads as no sound file.
QString Settings::SoundFile() const { return readText(SECTION_KEY(SoundFile), QString()).trimmed(); }
void Settings::SetSoundFile(const QString &value) { writeText(SECTION_KEY(SoundFile), value.trimmed()); }

bool Settings::UseDialPrefix() const { return readBoolean(SECTION_KEY(UseDialPrefix), true); }
void Settings::SetUseDialPrefix(bool value) { writeBoolean(SECTION_KEY(UseDialPrefix), value); }

// The getter reads the stored choice; the setter writes it to the same place, so that a value
// assigned is the value read back.
bool Settings::UseInternational() const { return readBoolean(SECTION_KEY(UseInternational), false); }
void Settings::SetUseInternational(bool value) { writeBoolean(SECTION_KEY(UseInternational), value); }

bool Settings::DesktopNotify() const { return readBoolean(SECTION_KEY(DesktopNotify), true); }
void Settings::SetDesktopNotify(bool value) { writeBoolean(SECTION_KEY(DesktopNotify), value); }
bool Settings::TrayIcon() const { return readBoolean(SECTION_KEY(TrayIcon), true); }
void Settings::SetTrayIcon(bool value) { writeBoolean(SECTION_KEY(TrayIcon), value); }
bool Settings::WatchInbox() const { return readBoolean(SECTION_KEY(WatchInbox), true); }
bool Settings::Escalate() const { return readBoolean(SECTION_KEY(Escalate), false); }
void Settings::SetEscalate(bool value) { writeBoolean(SECTION_KEY(Escalate), value); }
// Gives 60 when nothing is stored; otherwise it converts, and throws, as FetchInterval does.
int Settings::EscalateMinutes() const
{
    const auto text = m_store.read(QLatin1String(Key::EscalateMinutes.section), QLatin1String(Key::EscalateMinutes.key));
    return text ? ToInteger16(*text) : 60;
}
void Settings::SetEscalateMinutes(int value)
{
    if (value < -32768 || value > 32767)
        throw SettingsError(ErrorNumber::Overflow);
    writeText(SECTION_KEY(EscalateMinutes), QString::number(value));
}
void Settings::SetWatchInbox(bool value) { writeBoolean(SECTION_KEY(WatchInbox), value); }

bool Settings::StartAtLogin() const
{
    return AutostartEntryPresent();
}

// Written at each OK while on, so that the entry names the program where it is now.
void Settings::SetStartAtLogin(bool value)
{
    // The canonical path has symbolic links resolved, so the entry names the real program file,
    // not a link it was started through.
    if (value)
        WriteAutostartEntry(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    else
        RemoveAutostartEntry();
}

// Both settings are read before ApplyFieldLabels is entered, so an interval that does not convert
// throws while the labels are still as they were.
void ApplyNoteTextSettings()
{
    Settings &settings = Settings::shared();
    ApplyFieldLabels(settings.ActionPreferences(), settings.FetchInterval());
}
