#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The pop-up that tells of new phone messages while the program runs. Shown without waiting;
// it lives until the user closes it (Close, Escape, the close box, Go To Ringwell) and takes
// each new alert's text while it is open.
class frmNotify : public QDialog
{
    Q_OBJECT
public:
    // goToRingwell brings the main window forward; icon is the program's.
    frmNotify(const QIcon &icon, std::function<void()> goToRingwell);

    static QString Caption() { return QStringLiteral("New Phone Message"); }

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdRingwell = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
