/*
 * Draws a document through one QPainter, keeping the print position in device pixels and turning
 * twips, font columns and 300 dpi dots into pixels as the calls come. Print splits text at its
 * line breaks and hands the pieces to a text layout that wraps them. Text, rules and page changes
 * go through begin(), which opens the printer once and remembers a failure. After a failure
 * nothing more is drawn, so callers need no checks until EndDoc reports it.
 */
#include "tools/printout.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>

#include "platform/desktopfiles.h"
#include "platform/messagebox.h"
#include "platform/printer.h"

namespace {

// At 600 dpi, 720 twips come to 300 pixels.
constexpr double TwipsPerInch = 1440;
// Rule widths count the dots of the printers the layout was made on.
constexpr double DotsPerInch = 300;

const QString PrintFont = QStringLiteral("Arial");
constexpr int ThickRule = 5, ThinRule = 2;

// A printout into a file says where it went, the whole path (the print dialog's label shows a
// long one cut short), and offers to open it. Enter only acknowledges: starting another
// application is for the user to choose.
void OfferPrintedFile(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (MsgBox(QStringLiteral("The printout was written to the file\r\n\r\n") + path + QStringLiteral("\r\n\r\nOpen it now?"),
               MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, AppTitle())
        != MsgBoxAnswer::Yes)
        return;
    if (!OpenWithDesktop(path, "application/pdf"))
        MsgBox(QStringLiteral("The desktop has no application that could open ") + path + QStringLiteral("."),
               MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation, AppTitle());
}

} // namespace

Printout::Printout(QPrinter &printer)
    : m_printer(printer)
{
}

Printout::~Printout()
{
    // Closes a document whose caller did not reach EndDoc, without a message. The printer is held
    // by reference, so it must still exist here.
    if (m_begun)
        m_painter.end();
}

void Printout::SetFont(const QString &family, qreal points, bool bold)
{
    // Columns and line height are measured from this font at each use, so a change moves where
    // Tab(9) lands, while the print position itself stays.
    m_font = QFont(family);
    m_font.setPointSizeF(points);
    m_font.setBold(bold);
}

void Printout::Tab(int column)
{
    const double target = (column - 1) * columnWidth();
    // A small tolerance: a position reached by printing up to a column is not past it.
    if (m_x > target + 0.5)
        EndLine();
    m_x = target;
}

void Printout::Print(const QString &text, double wrapShortOfMargin)
{
    const double right = m_printer.pageRect(QPrinter::DevicePixel).width() - toPixels(wrapShortOfMargin);
    // CR LF comes first in the pattern, so that the pair counts as one break and not as two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const double left = m_x;
    const QStringList paragraphs = text.split(lineBreak);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            EndLine();
            m_x = left;
        }
        printParagraph(paragraphs[i], left, right);
    }
}

void Printout::printParagraph(const QString &text, double left, double right)
{
    // At least one column wide, so text that starts at or past the right limit still has a
    // positive width to wrap in.
    const double room = std::max(right - left, columnWidth());
    QTextLayout layout(text, m_font, &m_printer);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab stops every eight columns; a text layout counts them in the screen's pixels.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double screenDpi = screen ? screen->logicalDotsPerInchY() : 96;
    // With columns 50 pixels wide, a 600 dpi printer and a 96 dpi screen this gives 8 * 50 * 96 /
    // 600 = 64.
    option.setTabStopDistance(8 * columnWidth() * screenDpi / m_printer.logicalDpiY());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(room);
    layout.endLayout();

    const double pageHeight = m_printer.pageRect(QPrinter::DevicePixel).height();
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (i > 0) {
            EndLine();
            m_x = left;
        }
        QTextLine line = layout.lineAt(i);
        // An empty line neither opens the document nor starts a page; its height still comes from
        // EndLine.
        if (line.textLength() == 0)
            continue;
        // The page changes just before text is drawn, so blank lines at the end start no page.
        // Testing m_y > 0 keeps a line taller than the page from leaving an empty page before it.
        // NewPage returns to the left margin, so the column is put back.
        if (m_y > 0 && m_y + lineHeight() > pageHeight) {
            const double x = m_x;
            NewPage();
            m_x = x;
        }
        if (!begin())
            return;
        line.setPosition(QPointF(0, 0));
        line.draw(&m_painter, QPointF(m_x, m_y));
        m_x += line.horizontalAdvance();
    }
}

void Printout::EndLine()
{
    m_x = 0;
    m_y += lineHeight();
}

void Printout::Rule(double length, int width)
{
    const double end = m_x + toPixels(length);
    if (begin()) {
        QPen pen(Qt::black, width * m_printer.logicalDpiY() / DotsPerInch);
        // The default square cap would lengthen the rule by half its thickness at both ends.
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(m_x, m_y), QPointF(end, m_y));
    }
    m_x = end;
}

void Printout::NewPage()
{
    // Opens the document if need be, so a call before anything is drawn leaves the first page
    // blank.
    if (begin())
        m_printer.newPage();
    m_x = 0;
    m_y = 0;
}

bool Printout::EndDoc()
{
    // A step that fails is passed over, but a printout that never reached the printer is told.
    const bool printed = m_begun;
    // With nothing drawn and no failed start this is true, and an empty printout ends without a
    // message.
    const bool ended = m_begun ? m_painter.end() : !m_failed;
    m_begun = false;
    if (!ended) {
        MsgBox(QStringLiteral("Unable to print on ") + DeviceName(m_printer) + QStringLiteral("."),
               MsgBoxStyle::OkOnly + MsgBoxStyle::Exclamation, AppTitle());
        return false;
    }
    if (printed && m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty())
        OfferPrintedFile(m_printer.outputFileName());
    return true;
}

double Printout::CurrentX() const
{
    return m_x * TwipsPerInch / m_printer.logicalDpiX();
}

double Printout::ScaleWidth() const
{
    return m_printer.pageRect(QPrinter::DevicePixel).width() * TwipsPerInch / m_printer.logicalDpiX();
}

bool Printout::begin()
{
    // A failed start is not tried again: later drawing calls return at once, and the user hears of
    // it from EndDoc.
    if (m_begun || m_failed)
        return m_begun;
    m_begun = m_painter.begin(&m_printer);
    m_failed = !m_begun;
    return m_begun;
}

double Printout::toPixels(double twips) const
{
    return twips * m_printer.logicalDpiX() / TwipsPerInch;
}

double Printout::columnWidth() const
{
    return QFontMetricsF(m_font, &m_printer).averageCharWidth();
}

double Printout::lineHeight() const
{
    return QFontMetricsF(m_font, &m_printer).lineSpacing();
}

void PrintHeader(Printout &out, const QString &to)
{
    out.SetFont(PrintFont, 12, true);
    for (int i = 0; i < 4; ++i)
        out.EndLine();
    out.Tab(PrintColumn::Name);
    const double x1 = out.CurrentX();
    out.Print(to);
    const double x2 = out.CurrentX();
    out.EndLine();
    out.Tab(PrintColumn::Name);
    // Both rules follow from the two positions taken around the name. If it runs from 1000 to 3000
    // twips on a width of 9000, the thick rule is 2000 long and the thin one 9000 - 3000 - 1400 =
    // 4600, ending at 7600.
    out.Rule(x2 - x1, ThickRule);
    out.Rule(out.ScaleWidth() - x2 - RuleShortOfMargin, ThinRule);
    out.EndLine();
}

void SetFieldFont(Printout &out)
{
    out.SetFont(PrintFont, 10, false);
}

void PrintFieldLine(Printout &out, const QString &label, const QString &value)
{
    // Columns are those of the current font, so SetFieldFont comes first. A label that runs past
    // column 25 sends its value to the next line.
    out.Tab(PrintColumn::Label);
    out.Print(label);
    out.Tab(PrintColumn::Value);
    out.Print(value, RuleShortOfMargin);
    out.EndLine();
}
