#pragma once

// The two graphs that keep the program's rooms in order, and the rules they must keep: the folder
// graph drawn from the sources' #include lines, and the link graph CMake draws of its targets.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace layering {

// Folder "from" includes a header of folder "to"; "example" names one such line.
struct FolderArrow {
    QString from;
    QString to;
    QString example;
};

// Folders by the source root's relative path ("app/mail/imap", "customcmd"), each with the folders
// its files include, and one include line that shows each arrow.
struct FolderGraph {
    QMap<QString, QMap<QString, QString>> arrows;
};

// Reads every .h, .c and .cpp file under the given folders of the source root. An include resolves
// against the including file's folder (quoted ones only), then against each include folder, all
// relative to the root; one that resolves to no file of the tree (Qt's, the C library's) is not an
// arrow.
FolderGraph ReadFolderGraph(const QString &root, const QStringList &folders,
                            const QStringList &includeFolders);

// The room of a folder: the first folder under "app/" ("app/mail/imap" is in "mail"); outside
// app/ a folder is its own room ("cmd/ringwell-admin", "customcmd").
QString RoomOf(const QString &folder);

// Arrows that leave their room for one at its level or above. The order names the rooms from the
// ground up; rooms outside it (the commands) sit on top of it, side by side.
QList<FolderArrow> ArrowsAgainstOrder(const FolderGraph &graph, const QStringList &order);

// Every cycle of a graph, each as the node names along it, first node repeated at the end; one
// cycle per strongly connected component, so that a knot of folders is reported once.
QList<QStringList> Cycles(const QMap<QString, QSet<QString>> &edges);
QMap<QString, QSet<QString>> Edges(const FolderGraph &graph);

// Targets by name, each with the targets and libraries it links (directly, privately or through
// its interface).
struct LinkGraph {
    QMap<QString, QSet<QString>> links;
};

// Reads the graph that `cmake --graphviz` writes.
LinkGraph ReadGraphviz(const QString &dot);

// The shortest chain of links from the target to the library, the target first; empty when it
// does not link it.
QStringList LinkChain(const LinkGraph &graph, const QString &target, const QString &library);

// What the check finds wrong, a line each, saying which arrow or link it is.
QStringList FolderProblems(const FolderGraph &graph, const QStringList &order);
QStringList LinkProblems(const LinkGraph &graph, const QStringList &coreTargets,
                         const QStringList &forbidden);

} // namespace layering
