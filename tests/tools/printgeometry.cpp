/*
 * Works out where printed text should stand and measures where it does, with both in points so
 * that tests can compare them. The expected side comes from the printer's own font metrics and
 * page rectangle. The measured side groups the words read from a PDF into lines and finds a ruled
 * line in a page picture. Two further helpers give the character columns of words in layout text
 * and the wrapped lines of a text box.
 */
#include "printgeometry.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double PointsPerInch = 72;

} // namespace

FontGeometry::FontGeometry(qreal points, bool bold, QPrinter &printer)
    : m_font(QStringLiteral("Arial"))
    , m_printer(&printer)
{
    m_font.setPointSizeF(points);
    m_font.setBold(bold);
    // Measured against the printer, so the results are in its dots; times 72 and divided by the
    // resolution they become points. At 300 dpi a line of 50 dots is 12 points.
    const QFontMetricsF metrics(m_font, &printer);
    column = metrics.averageCharWidth() * PointsPerInch / printer.resolution();
    line = metrics.lineSpacing() * PointsPerInch / printer.resolution();
}

double FontGeometry::advance(const QString &text) const
{
    return QFontMetricsF(m_font, m_printer).horizontalAdvance(text) * PointsPerInch / m_printer->resolution();
}

PrintGeometry::PrintGeometry(QPrinter &printer)
    : header(12, true, printer)
    , fields(10, false, printer)
{
    const QRectF page = printer.pageRect(QPrinter::Point);
    left = page.left();
    top = page.top();
    width = page.width();
}

QString PrintedLine::text() const
{
    QStringList texts;
    for (const PdfWord &word : words)
        texts << word.text;
    return texts.join(QLatin1Char(' '));
}

std::vector<PrintedLine> PrintedLines(const std::vector<PdfWord> &words, int page)
{
    // Words of one line share their bottom edge; a tenth of a point keeps rounding apart.
    std::map<long, PrintedLine> lines;
    for (const PdfWord &word : words) {
        if (word.page != page)
            continue;
        // The map sorts by this key, so the lines come out from top to bottom. Bottom edges of
        // 100.02 and 100.04 both give 1000 and share a line.
        PrintedLine &line = lines[std::lround(word.yMax * 10)];
        line.words.push_back(word);
    }
    std::vector<PrintedLine> result;
    for (auto &[key, line] : lines) {
        std::sort(line.words.begin(), line.words.end(), [](const PdfWord &a, const PdfWord &b) { return a.xMin < b.xMin; });
        // The words are sorted by now, so this is the leftmost one. A line exists only once it has
        // a word, so front is valid.
        line.baseline = line.words.front().yMax;
        line.top = line.words.front().yMin;
        line.bottom = line.words.front().yMax;
        for (const PdfWord &word : line.words) {
            line.top = std::min(line.top, word.yMin);
            line.bottom = std::max(line.bottom, word.yMax);
        }
        result.push_back(line);
    }
    return result;
}

// Takes for each word the first line where it starts a line or follows a blank. The columns count
// characters, and the set merges equal ones, so aligned words leave a single entry.
std::set<qsizetype> LayoutColumns(const QString &page, const QStringList &words)
{
    std::set<qsizetype> columns;
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (const QString &word : words) {
        for (const QString &line : lines) {
            const qsizetype at = line.indexOf(word);
            if (at >= 0 && (at == 0 || line[at - 1] == QLatin1Char(' '))) {
                columns.insert(at);
                break;
            }
        }
    }
    return columns;
}

// Steps through the lines as they are wrapped on screen, not the paragraphs. Moving down fails on
// the last line and ends the loop, so an empty box gives one empty line.
QStringList VisualLines(QPlainTextEdit *box)
{
    QStringList lines;
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::Start);
    do {
        cursor.movePosition(QTextCursor::StartOfLine);
        QTextCursor line = cursor;
        line.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        lines << line.selectedText();
    } while (cursor.movePosition(QTextCursor::Down));
    return lines;
}

RuleExtent MeasureRule(const QImage &page, int dpi, double fromY, double toY)
{
    const double scale = dpi / PointsPerInch;
    // The band is given in points and turned into pixel rows, rounded outwards and kept within the
    // picture.
    const int firstRow = std::max(0, int(std::floor(fromY * scale)));
    const int lastRow = std::min(page.height() - 1, int(std::ceil(toY * scale)));
    // How many dark pixels each pixel column has on the rows that a rule crosses: rows with a
    // dark run longer than a tenth of an inch, which no letter has.
    std::vector<int> thickness(page.width(), 0);
    for (int y = firstRow; y <= lastRow; ++y) {
        int run = 0;
        int longest = 0;
        for (int x = 0; x < page.width(); ++x) {
            run = qGray(page.pixel(x, y)) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // At 300 dpi a row needs a dark run of at least 30 pixels to count.
        if (longest < dpi / 10)
            continue;
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 128)
                ++thickness[x];
        }
    }
    // The thick part is five dots of a 300 dpi printer, the thin one two.
    const int thick = std::max(3, int(std::lround(4.0 * dpi / 300)));
    RuleExtent rule;
    int thickFrom = -1, thickTo = -1, thinTo = -1;
    for (int x = 0; x < page.width(); ++x) {
        // At 300 dpi four dark rows make a column thick, so the five-dot part passes and the
        // two-dot part does not.
        if (thickness[x] >= thick) {
            if (thickFrom < 0)
                thickFrom = x;
            thickTo = x;
        }
        if (thickness[x] > 0)
            thinTo = x;
    }
    rule.thickFrom = thickFrom / scale;
    // The end is the far edge of the last dark pixel, hence the + 1: column 299 at 300 dpi gives
    // 72 points. Without a rule both ends are 0 and thickFrom is negative.
    rule.thickTo = (thickTo + 1) / scale;
    rule.thinTo = (thinTo + 1) / scale;
    return rule;
}
