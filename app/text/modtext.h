#pragma once

#include <QString>

// The string helpers that every parser of the program uses. Positions are 1-based; 0 means
// "not found". Searches compare characters exactly.

// The text with every leading repetition of the prefix removed.
QString StripLeading(const QString &text, const QString &prefix);

// The part of the text before the first delimiter; the text keeps what follows the one
// character after the token. No delimiter: the whole text, and the text becomes empty.
QString PopToken(QString &text, const QString &delimiter);

// Every occurrence replaced, including those that a replacement forms with its neighbours.
QString ReplaceAll(const QString &text, const QString &search, const QString &replacement);

// The n-th field of the text between delimiters, counted from the start position (a start
// above 1 stands for a delimiter at that position), or the default when there is no such field.
QString GetField(const QString &text, int n, const QString &delimiter, int start, const QString &defaultValue);

// The token that begins at start; start moves past the delimiter, or to 0 when the text is
// used up. A start outside the text shows a box and gives the empty text, start unchanged.
QString NextToken(int &start, const QString &text, const QString &delimiter);

// The text without the blanks at either end; other white space stays, as the system's Trim
// leaves it.
QString TrimBlanks(const QString &text);

// A number as the settings store the window's placement and handle: a blank where a minus
// sign would stand when it is not negative (" 2475", "-30").
QString NumberWithSignSpace(qint64 value);

// The number at the start of a text: leading blanks skipped, reading stops at the first
// character that does not belong to a number, no number gives 0. Reads what
// NumberWithSignSpace writes, and a stored value someone typed by hand.
double NumberAtStart(const QString &text);
