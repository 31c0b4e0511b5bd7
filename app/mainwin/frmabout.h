#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: the program's icon, name, version, maker and copyright.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *mainWindow);

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCompany = nullptr;
    QLabel *lblCopyright = nullptr;
    QPushButton *cmdOK = nullptr;

    // "Version  " and the major, minor and revision numbers joined by ".".
    static QString VersionLine(int major, int minor, int revision);

protected:
    void changeEvent(QEvent *event) override;

private:
    void ComeBack();
};
