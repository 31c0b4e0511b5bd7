#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

#include "pdfreader.h"

class QPlainTextEdit;
class QPrinter;

// Where a printout puts things on the printer's page, in points from the paper's top left
// corner, worked out from the printer's own font metrics.
struct FontGeometry {
    FontGeometry(qreal points, bool bold, QPrinter &printer);
    double column = 0;  // the font's average character width
    double line = 0;    // the height of a line
    double advance(const QString &text) const;

private:
    QFont m_font;
    QPrinter *m_printer;
};

struct PrintGeometry {
    explicit PrintGeometry(QPrinter &printer);
    // The printable area's left and top edges and its width.
    double left = 0;
    double top = 0;
    double width = 0;
    FontGeometry header;  // the name
    FontGeometry fields;  // everything below it
    // Where the header's rule ends, 1400 twips short of the right margin, and text wraps.
    double textEnd() const { return left + width - 1400 / 20.0; }
    // The left edge of a print column (1 at the margin) in that font.
    double column(int n, const FontGeometry &font) const { return left + (n - 1) * font.column; }
};

// The words of a page gathered into lines, top to bottom.
struct PrintedLine {
    std::vector<PdfWord> words;
    double baseline = 0;  // the bottom of the line's words, the same for lines of one font
    double top = 0;
    double bottom = 0;
    QString text() const;
};
std::vector<PrintedLine> PrintedLines(const std::vector<PdfWord> &words, int page);

// The text columns at which the layout text of a page shows each of the words: one column when
// they stand one under another.
std::set<qsizetype> LayoutColumns(const QString &page, const QStringList &words);

// The lines of a note box as it shows them on the screen, found by moving a cursor along them.
QStringList VisualLines(QPlainTextEdit *box);

// The header's rule as drawn between two heights of a page image, in points: where its thick
// part starts and ends, and where the whole rule ends on the right.
struct RuleExtent {
    double thickFrom = 0;
    double thickTo = 0;
    double thinTo = 0;
};
RuleExtent MeasureRule(const QImage &page, int dpi, double fromY, double toY);
