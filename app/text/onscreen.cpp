#include "text/onscreen.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWidget>

#include "platform/twips.h"

void CenterForm(QWidget *form)
{
    if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QScreen *screen = form->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize frame = form->frameGeometry().size();
    const int dpiX = LogicalDpiX(form);
    const int dpiY = LogicalDpiY(form);
    const int screenW = PixelsToTwips(area.width(), dpiX);
    const int screenH = PixelsToTwips(area.height(), dpiY);
    const int left = (screenW - PixelsToTwips(frame.width(), dpiX)) / 2;
    const int top = (screenH - PixelsToTwips(frame.height(), dpiY)) / 3;
    form->move(area.x() + TwipsToPixels(left, dpiX), area.y() + TwipsToPixels(top, dpiY));
}

void PlaceNearMain(QWidget *form, const QWidget *mainWindow)
{
    const QPoint corner = mainWindow->pos();
    form->move(corner.x() + TwipsToPixelsX(500, mainWindow), corner.y() + TwipsToPixelsY(600, mainWindow));
}

void CutSelection()
{
    QWidget *focused = QApplication::focusWidget();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (auto *line = qobject_cast<QLineEdit *>(focused)) {
        clipboard->setText(line->selectedText());
        if (line->hasSelectedText())
            line->del();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused)) {
        QTextCursor cursor = plain->textCursor();
        clipboard->setText(cursor.selection().toPlainText());
        cursor.removeSelectedText();
        plain->setTextCursor(cursor);
    } else if (auto *rich = qobject_cast<QTextEdit *>(focused)) {
        QTextCursor cursor = rich->textCursor();
        clipboard->setText(cursor.selection().toPlainText());
        cursor.removeSelectedText();
        rich->setTextCursor(cursor);
    }
}
