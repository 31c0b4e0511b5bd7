#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

class QPrinter;

// A document printed as the old printer object prints: a print position that moves in columns
// of the current font's average character width and in lines of its height, and a new page
// when a line would run past the bottom. The document begins with the first thing drawn, so a
// printout with nothing in it prints nothing.
class Printout
{
public:
    explicit Printout(QPrinter &printer);
    ~Printout();
    Printout(const Printout &) = delete;
    Printout &operator=(const Printout &) = delete;

    void SetFont(const QString &family, qreal points, bool bold);

    // Moves to the column (1 at the left margin) on this line, or on the next one when the
    // print position is already past it.
    void Tab(int column);
    // Prints the text at the print position without ending the line. What does not fit before
    // the right margin, or before a point that many twips short of it, wraps, and so does the
    // text at its own line breaks: each further line starts where the first one did.
    void Print(const QString &text, double wrapShortOfMargin = 0);
    // The print position goes to the left margin of the next line.
    void EndLine();
    // A horizontal rule from the print position, length twips long (to the left when
    // negative) and width dots of a 300 dpi printer thick; the print position moves to its end.
    void Rule(double length, int width);
    void NewPage();
    // Sends the document to the printer. A printer that could not be opened or did not take it
    // is reported, and false returned; a document written into a file is told, with the offer
    // to open it.
    bool EndDoc();

    // In twips: the print position from the left margin, and the printable width.
    double CurrentX() const;
    double ScaleWidth() const;

private:
    bool begin();
    double toPixels(double twips) const;
    double columnWidth() const;
    double lineHeight() const;
    void printParagraph(const QString &text, double left, double right);

    QPrinter &m_printer;
    QPainter m_painter;
    QFont m_font;
    // Device pixels from the top left corner of the printable area.
    double m_x = 0;
    double m_y = 0;
    bool m_begun = false;
    bool m_failed = false;
};

// Where the printouts put things, in columns of the current font.
namespace PrintColumn {
constexpr int Name = 7, Label = 9, Value = 25;
}

// Where the header's rule ends, in twips short of the right margin. The text below the header
// wraps there too, so that the page keeps one right edge.
constexpr double RuleShortOfMargin = 1400;

// The header of both printouts: the name of the person the messages are for, underlined by a
// thick rule exactly as wide as the name that runs on thin to 1400 twips short of the margin.
void PrintHeader(Printout &out, const QString &to);

// A label at column 9 and its value at column 25, wrapping where the rule ends, and the end of
// the line.
void PrintFieldLine(Printout &out, const QString &label, const QString &value);

// The font of the lines below the header.
void SetFieldFont(Printout &out);
