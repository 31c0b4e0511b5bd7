#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The notifier a copy shows for a delivered phone message when no copy of the program runs.
// The copy lives as long as the window, unless the user starts the program from it.
class frmStubNotifier : public QWidget
{
    Q_OBJECT
public:
    explicit frmStubNotifier(QWidget *parent = nullptr);

    // "1" once the program was started from here; closing the window then leaves it running.
    QString Tag;

    // Unloads the notifier and ends the copy.
    void EndNotifier();

    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *cbOK = nullptr;
    QPushButton *cbRingdesk = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cbRingdeskClick();
    void PlaceOnScreen();

    bool m_placed = false;
};
