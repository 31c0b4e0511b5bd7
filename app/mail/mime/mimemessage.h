#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Mail messages as files: built and read with GMime, so that a note text comes back byte for
// byte (the body travels base64-encoded) and a subject keeps its TAB (it travels as encoded
// words).

// Starts GMime once for the process.
void EnsureGMime();

struct MimeAddress {
    QString displayName;
    QString address;
};

struct MimeFields {
    MimeAddress from;
    QList<MimeAddress> to;
    QString subject;
    QString noteText;
    QString messageClass;
    QDateTime date;
    QString messageId;  // without the angle brackets
};

QByteArray BuildMimeMessage(const MimeFields &fields);

// The stored message with a new subject and note text, and its sender, recipients, date,
// identifier, class and delivery headers (Return-Path, Received, Delivered-To).
// Throws MailError when the stored text is not a message GMime can read.
QByteArray ReplaceSubjectAndNoteText(const QByteArray &stored, const QString &subject,
                                     const QString &noteText);

// The text of the message's first text part, decoded to Unicode, with CR LF line ends (a bare
// LF becomes CR LF); empty when it has none.
QString NoteTextOf(const QByteArray &stored);

// The few headers a fetch looks at, raw (unfolded, still encoded).
struct HeaderScan {
    bool complete = false;  // the header block ended within the text scanned
    QByteArray messageClass;
    QByteArray subject;
    QByteArray from;
};

// Scans a header block from the start of a message file; stops at the blank line that ends it.
HeaderScan ScanHeaders(const char *data, qsizetype length);

QString DecodeHeaderText(const QByteArray &raw);
MimeAddress DecodeMailbox(const QByteArray &raw);
