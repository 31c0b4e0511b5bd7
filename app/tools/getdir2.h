#pragma once

#include <QDialog>

#include <array>

class GetDir;
class QLabel;
class QLineEdit;
class QPushButton;

// Creates a directory for the chooser: a name under its open directory, or a whole path.
class GetDir2 : public QDialog
{
    Q_OBJECT
public:
    explicit GetDir2(GetDir *chooser);

    QLabel *Label1 = nullptr;
    QLabel *laDirectory = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *tbName = nullptr;
    std::array<QPushButton *, 2> Command1{};  // 0 OK, 1 Cancel

private:
    void Command1Click();

    GetDir *m_chooser;
    QString m_directory;
};
