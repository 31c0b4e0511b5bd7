#pragma once

#include <QDialog>

#include <array>

class DirectoryList;
class QLabel;
class QListWidget;
class QPushButton;

// The directory chooser: a directory list, the open directory's files for orientation, and a
// button that creates a directory.
class GetDir : public QDialog
{
    Q_OBJECT
public:
    explicit GetDir(QWidget *owner = nullptr);

    // Carries the choice back: OK puts the open directory here, Cancel empties it.
    QString Tag;

    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *flFiles = nullptr;
    DirectoryList *Dir1 = nullptr;
    std::array<QPushButton *, 2> cbOK{};  // 0 OK, 1 Cancel
    QPushButton *cbDirectory = nullptr;

    // Cancel, also for Escape.
    void reject() override;

private:
    void Dir1Change(const QString &path);
    void OpenFailed(const QString &path);
    void cbOKClick();
    void cbDirectoryClick();
};

// Lets the user pick a directory, or create one and pick it: its path (no trailing "/" but
// for the root), or the empty text when the user cancelled. An empty title, prompt or start
// leaves the caption, the heading or the open directory (the current one) as they are.
QString ChooseDirectory(const QString &title, const QString &prompt, const QString &start, QWidget *owner = nullptr);
