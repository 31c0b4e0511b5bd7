/*
 * Turns a PDF file back into text, word boxes or a grey picture by running pdftotext and pdftoppm
 * as child processes. The three PDF functions go through Run, which waits for the tool, records a
 * test failure if it goes wrong, and returns its standard output. The picture is the exception:
 * its tool writes a PNG into a temporary directory, which is then loaded. A failed run does not
 * stop the test but gives an empty list or a null image.
 */
#include "pdfreader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A tool that cannot be started, runs longer than 60 seconds, crashes or exits with a code other
// than 0 counts as failed. ADD_FAILURE is not fatal, so the caller goes on with an empty result.
QByteArray Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// The ampersand must come last. The escaped text &amp;lt; stands for a literal &lt;, and replacing
// &amp; first would turn it into <.
QString Unescaped(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

QStringList PdfLayoutPages(const QString &file)
{
    QStringList pages = QString::fromUtf8(Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                                            QStringLiteral("UTF-8"), file, QStringLiteral("-")}))
                            .split(QLatin1Char('\f'));
    // The text ends with a form feed after the last page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

std::vector<PdfWord> PdfWords(const QString &file)
{
    const QString html = QString::fromUtf8(Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                                             QStringLiteral("UTF-8"), file, QStringLiteral("-")}));
    // One pattern matches both page starts and words, so the matches come in document order and a
    // word belongs to the last page start before it.
    static const QRegularExpression item(QStringLiteral(
        R"re(<page\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    for (const QRegularExpressionMatch &match : item.globalMatch(html)) {
        if (match.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                         match.captured(4).toDouble(), Unescaped(match.captured(5))});
    }
    return words;
}

QImage PdfPageImage(const QString &file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-singlefile"),
                                     file, prefix});
    // QImage reads the file in its constructor, so the picture outlives the directory removed on
    // return. With -singlefile the tool adds no page number to the name, only .png.
    return QImage(prefix + QStringLiteral(".png"));
}

QStringList SimplifiedLines(const QString &page)
{
    QStringList lines;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}
