#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// Reads back what a test printed into a PDF file, with poppler's tools.

// Each page's text as pdftotext -layout lays it out, one entry a page.
QStringList PdfLayoutPages(const QString &file);

// A word of a page and its box, in points from the page's top left corner.
struct PdfWord {
    int page = 0;  // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};
std::vector<PdfWord> PdfWords(const QString &file);

// The page drawn in grey at the given resolution.
QImage PdfPageImage(const QString &file, int page, int dpi);

// The lines of a page's layout text that hold something, each with its runs of blanks made one.
QStringList SimplifiedLines(const QString &page);
