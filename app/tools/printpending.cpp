#include "tools/printpending.h"

#include <QApplication>
#include <QScopeGuard>

#include <memory>
#include <vector>

#include "mail/messages.h"
#include "phonemsg/notetext.h"
#include "platform/printer.h"
#include "text/modtext.h"
#include "tools/printout.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString TAB = QStringLiteral("\t");
const QString Blanks = QStringLiteral("  ");
constexpr int MessagesPerPage = 8;

// The action block from the second character after the label to the second before the index
// list, its line breaks and TABs made blanks: the captions on one line.
QString ActionValue(const QString &text)
{
    const QString label = QStringLiteral("ACTION:");
    const qsizetype at = FindLabel(text, label);
    if (at < 0)
        return {};
    const qsizetype list = text.indexOf(QLatin1Char('['), at);
    const qsizetype from = at + label.size() + 1;
    const qsizetype to = list - 1;
    if (list < 0 || to <= from)
        return {};
    QString value = ReplaceAll(text.mid(from, to - from), CRLF, Blanks);
    return TrimBlanks(ReplaceAll(value, TAB, Blanks));
}

// The note up to the trailer on one line. Its own line breaks become blanks, so that the words
// either side of one stay apart; the break that parts the note from the trailer goes.
QString MessageValue(const QString &text)
{
    const QString &label = FieldLabels()[7];
    const qsizetype at = FindLabel(text, label);
    if (at < 0)
        return {};
    QString rest = StripLeading(text.mid(at + label.size()), TAB);
    const qsizetype trailer = FindTrailer(rest);
    if (trailer < 0)
        return rest;
    QString note = rest.left(trailer);
    if (note.endsWith(CRLF))
        note.chop(CRLF.size());
    return ReplaceAll(note, CRLF, QStringLiteral(" "));
}

void PrintPendingBlock(Printout &out, const PendingFields &fields)
{
    SetFieldFont(out);
    PrintFieldLine(out, QStringLiteral("DATE:"), fields.date);
    PrintFieldLine(out, QStringLiteral("NAME:"), fields.caller);
    PrintFieldLine(out, QStringLiteral("OF:"), fields.company);
    PrintFieldLine(out, QStringLiteral("PHONE:"), fields.phone);
    PrintFieldLine(out, QStringLiteral("ACTION:"), fields.action);
    PrintFieldLine(out, QStringLiteral("MESSAGE:"), fields.message);
    out.EndLine();
}

} // namespace

PendingFields ReadPendingFields(const QString &noteText)
{
    const QStringList &labels = FieldLabels();
    PendingFields fields;
    fields.date = LabelLineValue(noteText, labels[1]);
    fields.to = LabelLineValue(noteText, labels[3]);
    fields.caller = LabelLineValue(noteText, labels[4]);
    fields.company = LabelLineValue(noteText, labels[5]);
    fields.phone = LabelLineValue(noteText, labels[6]);
    fields.action = ActionValue(noteText);
    fields.message = MessageValue(noteText);
    return fields;
}

void PrintPendingMessages()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // A box about a note text that cannot be fetched lets the polling timer rebuild the
    // collection: the messages taken now stay whole whatever it does.
    const Messages &collection = Messages::shared();
    std::vector<std::shared_ptr<Message>> messages;
    for (int i = 1; i <= collection.Count(); ++i)
        messages.push_back(collection.Item(i));

    Printout out(Printers().currentPrinter());
    int onPage = 1;
    for (size_t i = 0; i < messages.size(); ++i) {
        // Printing the list for someone is no reading of it: what was unread stays unread, here
        // and in the mail store, and the next fetch finds no unread messages it takes for new.
        const PendingFields fields = ReadPendingFields(messages[i]->PeekNoteText());
        if (onPage > MessagesPerPage) {
            out.NewPage();
            out.EndLine();
            out.EndLine();
            onPage = 1;
        }
        if (i == 0)
            PrintHeader(out, fields.to);
        PrintPendingBlock(out, fields);
        ++onPage;
    }
    out.EndDoc();
}
