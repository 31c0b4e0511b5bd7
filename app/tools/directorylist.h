#pragma once

#include <QTreeWidget>

// A directory list: the open directory with the directories above it, and its subdirectories
// below it. The highlighted entry moves with the arrow keys and the mouse; a double click
// opens an entry. Paths have no trailing "/" except the root.
class DirectoryList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DirectoryList(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // Opens the directory; false, and the list stays where it was, when it cannot be read.
    bool setPath(const QString &directory);

    // The highlighted entry's path; the open directory when nothing is highlighted.
    QString highlightedPath() const;
    // Highlights the entry of that path, if the list shows one.
    bool highlight(const QString &path);

Q_SIGNALS:
    void pathChanged(const QString &path);
    // The user asked to open an entry that cannot be read.
    void openFailed(const QString &path);

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    QTreeWidgetItem *addEntry(QTreeWidgetItem *parent, const QString &path, const QString &name, bool open);

    QString m_path;
};
