/*
 * Writes a phone message as labelled lines of text and reads it back. BuildNoteText and
 * ParseNoteText are a pair: the TABs after a label, the CR LF line ends, the action digits in
 * "[...]" and the closing "[[id|flags]]" trailer have to agree on both sides. What the parser
 * cannot find keeps its default. One static state holds the label table and two settings, and
 * ApplyFieldLabels sets all three together.
 */
#include "phonemsg/notetext.h"

#include <array>

#include "text/modtext.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString TAB = QStringLiteral("\t");

// The order follows the Action indices. Entries 1 and 6 read the same once the "&" is removed, so
// the digits in the note text, not the captions, tell the boxes apart.
const std::array<const char *, Action::Count> kCaptions = {
    "Te&lephoned", "&Returned Call", "Ple&ase Call", "&Will Call Back", "&Stopped By",
    "&Urgent",     "Returned Call",  "Left Message", "Try Again",       "Forwarded",
};

// ParseNoteText picks labels by position, so the empty entries 0 and 2 must stay. hasNoteTextLabel
// skips them because every text contains the empty string.
QStringList labelTable()
{
    return {QString(), QStringLiteral("DATE:"), QString(), QStringLiteral("TO:"),
            QStringLiteral("NAME:"), QStringLiteral("OF:"), QStringLiteral("PHONE:"),
            QStringLiteral("MESSAGE:")};
}

// Module state: the label table and the in-memory copies of two settings.
struct NoteTextState {
    QStringList FieldLabels = labelTable();
    QString DefaultActions = QStringLiteral("02");
    int PollMinutes = 10;
};

NoteTextState &state()
{
    static NoteTextState s;
    return s;
}

struct Trailer {
    QString logId;
    bool receiptRequested = false;
    QString receiptStatus = QStringLiteral("0");
    bool receiptDue = false;
};

// Takes the text just after "[[". "57|10]]" gives log ID 57 with a receipt requested and due;
// "57|12]]" gives status "2" and nothing due; "57|01]]" was not requested, so the status stays
// "0".
Trailer readTrailer(const QString &t)
{
    Trailer trailer;
    trailer.logId = GetField(t, 1, QStringLiteral("|"), 1, QString());
    // The extra 1 steps over the "|". A trailer that stops at the ID has no flags, which reads as
    // no receipt requested.
    const QString flags = t.size() > trailer.logId.size() + 1 ? t.mid(trailer.logId.size() + 1) : QString();
    if (!flags.startsWith(QLatin1Char('1')))
        return trailer;
    trailer.receiptRequested = true;
    const QChar status = flags.size() > 1 ? flags.at(1) : QChar();
    if (status == QLatin1Char('1') || status == QLatin1Char('2'))
        trailer.receiptStatus = QString(status);
    else
        trailer.receiptDue = true;
    return trailer;
}

// True when the text holds one of the note text's labels or the trailer's opening.
bool hasNoteTextLabel(const QString &text, const QStringList &labels)
{
    for (const QString &label : labels) {
        if (!label.isEmpty() && text.contains(label))
            return true;
    }
    return text.contains(QLatin1String("ACTION:")) || text.contains(QLatin1String("[["));
}

std::bitset<10> readActions(const QString &text)
{
    std::bitset<10> actions;
    const qsizetype label = FindLabel(text, QStringLiteral("ACTION:"));
    if (label < 0)
        return actions;
    // The captions hold no "[", so the first one after the label opens the digit list.
    const qsizetype open = text.indexOf(QLatin1Char('['), label);
    if (open < 0)
        return actions;
    const qsizetype close = text.indexOf(QLatin1Char(']'), open);
    if (close < 0)
        return actions;
    // Each digit is one box: "[15]" ticks boxes 1 and 5. Other characters are passed over and a
    // repeated digit changes nothing.
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            actions.set(c.unicode() - u'0');
    }
    return actions;
}

} // namespace

// An index outside 0 to 9 makes at() throw std::out_of_range.
QString ActionCaption(int index)
{
    return QString::fromLatin1(kCaptions.at(index));
}

QString BuildPhoneSubject(const PhoneMessage &message)
{
    // The subject is a summary, and mail systems refuse or drop headers past a size; a longer
    // caller or phone is cut there, the note text keeps it whole.
    constexpr qsizetype FieldLimit = 1000;
    QString subject = QStringLiteral("PHONE: ");
    if (message.actions.test(Action::Urgent))
        subject += QStringLiteral("! ");
    return subject + message.caller.left(FieldLimit) + TAB + message.phone.left(FieldLimit);
}

QString BuildNoteText(const PhoneMessage &message)
{
    QString text;
    text += QStringLiteral("RINGWELL") + CRLF;
    text += CRLF;
    text += QStringLiteral("TO:") + TAB + TAB + message.to + CRLF;
    text += QStringLiteral("DATE:") + TAB + TAB + message.date + TAB + message.time + CRLF;
    text += QStringLiteral("NAME:") + TAB + TAB + message.caller + CRLF;
    text += QStringLiteral("OF:") + TAB + TAB + message.company + CRLF;
    text += QStringLiteral("PHONE:") + TAB + TAB + message.phone + CRLF;
    text += QStringLiteral("ACTION:");
    // Collects the ticked indices for the reader, while the captions are for people. Boxes 1 and 5
    // give two caption lines and then "[15]"; no ticks give "[]".
    QString digits;
    for (int i = 0; i < Action::Count; ++i) {
        if (!message.actions.test(i))
            continue;
        text += TAB + TAB + ReplaceAll(ActionCaption(i), QStringLiteral("&"), QString()) + CRLF;
        digits += QChar(u'0' + i);
    }
    text += TAB + TAB + QLatin1Char('[') + digits + QLatin1Char(']') + CRLF;
    text += QStringLiteral("MESSAGE:") + TAB + message.note;
    // An empty identifier would put the "|" first, where the reader takes it as part of the
    // identifier, and the trailer would grow with every save: unlogged is "0".
    const QString logId = message.logId.isEmpty() ? QStringLiteral("0") : message.logId;
    // ID 57 with a receipt requested and status "0" ends the text with "[[57|10]]". The status is
    // written even when no receipt was requested, but readTrailer then ignores it.
    text += CRLF + QStringLiteral("[[") + logId + QLatin1Char('|')
        + (message.receiptRequested ? QLatin1Char('1') : QLatin1Char('0')) + message.receiptStatus
        + QStringLiteral("]]");
    return text;
}

NoteReading ParseNoteText(const QString &text)
{
    const QStringList &labels = FieldLabels();
    NoteReading reading;
    PhoneMessage &m = reading.message;

    // Date and time share one line, parted by a TAB, once the TABs after the label are stripped.
    const QString dateLine = LabelLineValue(text, labels[1]);
    m.date = GetField(dateLine, 1, TAB, 1, QString());
    m.time = GetField(dateLine, 2, TAB, 1, QString());
    m.to = LabelLineValue(text, labels[3]);
    m.caller = LabelLineValue(text, labels[4]);
    m.company = LabelLineValue(text, labels[5]);
    m.phone = LabelLineValue(text, labels[6]);

    const qsizetype noteLabel = FindLabel(text, labels[7]);
    // A text without "MESSAGE:" but with another label, or with "[[", is taken for a damaged note
    // text: its note stays empty.
    if (noteLabel < 0 && !hasNoteTextLabel(text, labels)) {
        // A body that is no note text at all is shown, and saved back, as the note.
        m.note = text;
    } else if (noteLabel >= 0) {
        const QString rest = StripLeading(text.mid(noteLabel + labels[7].size()), TAB);
        const qsizetype open = FindTrailer(rest);
        if (open < 0) {
            m.note = rest;
        } else {
            m.note = rest.left(open);
            // Removes just the one CR LF that the builder puts before the trailer, so line breaks
            // ending the note itself survive.
            if (m.note.endsWith(CRLF))
                m.note.chop(2);
            const Trailer trailer = readTrailer(rest.mid(open + 2));
            m.logId = trailer.logId;
            m.receiptRequested = trailer.receiptRequested;
            m.receiptStatus = trailer.receiptStatus;
            reading.receiptDue = trailer.receiptDue;
        }
    }
    // Read from the whole text, so ticks are found even when the "MESSAGE:" label is missing.
    m.actions = readActions(text);
    return reading;
}

qsizetype FindLabel(const QString &text, const QString &label)
{
    // The builder puts every label at the start of a line, so a field that holds a label's
    // text (a company called "The PHONE: Shop") does not hide the field the label starts.
    if (text.startsWith(label))
        return 0;
    // The match starts at the CR, so the two characters of the line break are added to reach the
    // label.
    const qsizetype atLineStart = text.indexOf(CRLF + label);
    if (atLineStart >= 0)
        return atLineStart + CRLF.size();
    return text.indexOf(label);
}

qsizetype FindTrailer(const QString &note)
{
    return note.lastIndexOf(QLatin1String("[["));
}

QString LabelLineValue(const QString &text, const QString &label)
{
    const qsizetype at = FindLabel(text, label);
    if (at < 0)
        return {};
    const qsizetype from = at + label.size();
    const qsizetype end = text.indexOf(CRLF, from);
    // With no CR LF, end is -1, so this one test covers a missing line end as well as an empty
    // value and keeps the length below positive.
    if (end <= from)
        return {};
    return StripLeading(text.mid(from, end - from), TAB);
}

// The reference is to the shared list, whose contents ApplyFieldLabels replaces in place.
const QStringList &FieldLabels()
{
    return state().FieldLabels;
}

QString DefaultActions()
{
    return state().DefaultActions;
}

// The digits are kept as given, without a check, and only in memory.
void SetDefaultActions(const QString &digits)
{
    state().DefaultActions = digits;
}

int PollMinutes()
{
    return state().PollMinutes;
}

void SetPollMinutes(int minutes)
{
    state().PollMinutes = minutes;
}

void ApplyFieldLabels(const QString &defaultActions, int pollMinutes)
{
    state().FieldLabels = labelTable();
    state().DefaultActions = defaultActions;
    state().PollMinutes = pollMinutes;
}
