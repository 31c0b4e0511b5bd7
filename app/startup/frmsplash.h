#pragma once

#include <QFrame>

class QLabel;

// The window shown while the program starts: its icon, name, version, maker and copyright.
class frmSplash : public QFrame
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    // "Version  4.0" for version 4.0: a second blank after the word.
    static QString VersionLine(int major, int minor);

    QLabel *imgIcon = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCompanyProduct = nullptr;
    QLabel *lblCopyright = nullptr;
};
